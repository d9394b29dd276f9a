// SPDX-License-Identifier: MIT
#include "host/HandleAccess.h"

#include "host/CallContext.h"

namespace nelvo {
namespace {

// new, dispose, getSize, setSize, lock and unlock: the count a host states
// must cover them, and each must be there.
constexpr int16 kHandleProcsUsed = 6;

bool complete(const HandleProcs* procs) {
    return procs != nullptr && procs->numHandleProcs >= kHandleProcsUsed &&
           procs->newProc != nullptr && procs->disposeProc != nullptr &&
           procs->getSizeProc != nullptr && procs->setSizeProc != nullptr &&
           procs->lockProc != nullptr && procs->unlockProc != nullptr;
}

}  // namespace

std::optional<HandleAccess> HandleAccess::of(CallContext& context) {
    if (const PSHandleSuite2* suite = context.suites.optionalHandles()) return HandleAccess(suite);
    if (context.record != nullptr && complete(context.record->handleProcs))
        return HandleAccess(context.record->handleProcs);
    return std::nullopt;
}

Handle HandleAccess::create(int32 size) const {
    return suite_ != nullptr ? suite_->New(size) : procs_->newProc(size);
}

void HandleAccess::dispose(Handle handle) const {
    if (suite_ != nullptr) {
        suite_->Dispose(handle);
    } else {
        procs_->disposeProc(handle);
    }
}

int32 HandleAccess::size(Handle handle) const {
    return suite_ != nullptr ? suite_->GetSize(handle) : procs_->getSizeProc(handle);
}

bool HandleAccess::resize(Handle handle, int32 size) const {
    const OSErr error =
        suite_ != nullptr ? suite_->SetSize(handle, size) : procs_->setSizeProc(handle, size);
    return error == noErr;
}

Ptr HandleAccess::lock(Handle handle) const {
    if (procs_ != nullptr) return procs_->lockProc(handle, false);
    Ptr address = nullptr;
    suite_->SetLock(handle, true, &address, nullptr);
    return address;
}

void HandleAccess::unlock(Handle handle) const {
    if (suite_ != nullptr) {
        suite_->SetLock(handle, false, nullptr, nullptr);
    } else {
        procs_->unlockProc(handle);
    }
}

}  // namespace nelvo

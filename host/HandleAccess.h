// SPDX-License-Identifier: MIT
// The host's handles, through the Handle suite when the host has suites, or
// else through the record's own table of handle procedures, which hosts of
// interfaces 3 and 4 give without a basic suite.
#pragma once

#include <optional>

#include "PIFilter.h"
#include "PIHandleSuite.h"

namespace nelvo {

struct CallContext;

class HandleAccess {
  public:
    // The host's handles for this call, or nothing when the host offers
    // neither the suite nor a complete procedure table.
    static std::optional<HandleAccess> of(CallContext& context);

    Handle create(int32 size) const;
    void dispose(Handle handle) const;
    int32 size(Handle handle) const;
    bool resize(Handle handle, int32 size) const;
    // The block's address while locked, or nullptr when the host gives none.
    Ptr lock(Handle handle) const;
    void unlock(Handle handle) const;

  private:
    explicit HandleAccess(const PSHandleSuite2* suite) : suite_(suite) {}
    explicit HandleAccess(const HandleProcs* procs) : procs_(procs) {}

    const PSHandleSuite2* suite_ = nullptr;
    const HandleProcs* procs_ = nullptr;
};

}  // namespace nelvo

// SPDX-License-Identifier: MIT
#include "host/HostHandles.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/HandleAccess.h"

namespace nelvo {
namespace {

// Locks `handle` and returns its address, after growing it to `size` bytes if
// the host says it holds a smaller block (a record from an older build, a
// damaged one, or a host whose size procedure answers 0): reading a record
// past the end of its block is never safe. Returns nullptr when the block
// cannot be made big enough or the host gives no address; `reset` tells
// whether the contents must be initialised.
Ptr lockAtLeast(const HandleAccess& handles, Handle handle, int32_t size, bool& reset) {
    if (handles.size(handle) < size) {
        if (!handles.resize(handle, size)) return nullptr;
        reset = true;
    }
    return handles.lock(handle);
}

// The locked block of `handle`, made when there is none. A handle the host
// hands back that cannot be sized or locked (a host that kept the data word
// in 32 bits, say) is left to the host and a new one takes its place, so that
// the run goes on from the defaults. `handle` becomes the handle in use.
Ptr lockedBlock(const HandleAccess& handles, Handle& handle, int32_t size, bool& reset) {
    if (handle != nullptr) {
        if (Ptr address = lockAtLeast(handles, handle, size, reset)) return address;
    }
    handle = handles.create(size);
    reset = true;
    return handle != nullptr ? lockAtLeast(handles, handle, size, reset) : nullptr;
}

// Whether a parameter block the host hands back reads as one of ours: its
// flags 0 or 1 (any other byte is no bool) and its numbers in their ranges.
// Read as bytes, since reading a damaged flag as a bool is itself undefined.
bool plausible(const FilterParameters& parameters) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&parameters);
    const std::size_t flags[] = {
        offsetof(FilterParameters, previewPrecision),
        offsetof(FilterParameters, ignoreSelection),
        offsetof(FilterParameters, engine) + offsetof(EngineSettings, darkDefects),
        offsetof(FilterParameters, engine) + offsetof(EngineSettings, brightDefects),
        offsetof(FilterParameters, engine) + offsetof(EngineSettings, adaptiveRecognition),
    };
    for (std::size_t at : flags)
        if (bytes[at] > 1) return false;
    const EngineSettings& e = parameters.engine;
    const auto within = [](int32_t value, int32_t low, int32_t high) {
        return value >= low && value <= high;
    };
    return std::isfinite(parameters.zoom) && within(parameters.windowState, 0, 2) &&
           within(e.detectionIntensity, 1, 20) && within(e.tileSize, 1, 100) &&
           within(e.brushSize, 1, 100) && within(e.brushIntensity, -10, 10) &&
           within(e.eraserSize, 1, 100);
}

void resetBlock(PersistentBlock& block) {
    std::memset(static_cast<void*>(&block), 0, sizeof(PersistentBlock));
    block.showDialogNext = 1;
}

// A host that keeps no handles: the state of this call alone, and nothing
// handed to the host that it could not dispose of.
int16_t useOwnState(CallContext& context) {
    setDefaults(context.ownParameters);
    resetBlock(context.ownBlock);
    context.parameters = &context.ownParameters;
    context.persistent = &context.ownBlock;
    context.map = nullptr;
    return noErr;
}

}  // namespace

int16_t lockHandles(CallContext& context) {
    const std::optional<HandleAccess> handles = HandleAccess::of(context);
    if (!handles) return useOwnState(context);
    FilterRecord& record = *context.record;

    bool resetParameters = false;
    context.parameters = reinterpret_cast<FilterParameters*>(
        lockedBlock(*handles, record.parameters, sizeof(FilterParameters), resetParameters));
    if (context.parameters != nullptr && (resetParameters || !plausible(*context.parameters)))
        setDefaults(*context.parameters);

    if (context.data == nullptr) {
        // No data word: nothing outlives the call but the parameters.
        resetBlock(context.ownBlock);
        context.persistent = &context.ownBlock;
    } else {
        Handle block = reinterpret_cast<Handle>(*context.data);
        bool resetPersistent = false;
        context.persistent = reinterpret_cast<PersistentBlock*>(
            lockedBlock(*handles, block, sizeof(PersistentBlock), resetPersistent));
        *context.data = reinterpret_cast<intptr_t>(block);
        if (context.persistent != nullptr && resetPersistent) resetBlock(*context.persistent);
    }

    if (context.persistent != nullptr && context.persistent != &context.ownBlock &&
        context.persistent->map != nullptr) {
        context.map = reinterpret_cast<uint8_t*>(handles->lock(context.persistent->map));
    }

    if (context.parameters == nullptr || context.persistent == nullptr) return memFullErr;
    return noErr;
}

void unlockHandles(CallContext& context) noexcept {
    if (context.parameters != &context.ownParameters) {
        try {
            if (const std::optional<HandleAccess> handles = HandleAccess::of(context)) {
                FilterRecord& record = *context.record;
                const bool ownBlock = context.persistent == &context.ownBlock;
                if (!ownBlock && context.persistent != nullptr &&
                    context.persistent->map != nullptr && context.map != nullptr) {
                    handles->unlock(context.persistent->map);
                }
                if (!ownBlock && context.data != nullptr && *context.data != 0 &&
                    context.persistent != nullptr) {
                    handles->unlock(reinterpret_cast<Handle>(*context.data));
                }
                if (record.parameters != nullptr && context.parameters != nullptr) {
                    handles->unlock(record.parameters);
                }
            }
        } catch (...) {
            // The handles were had through lockHandles; nothing to unlock otherwise.
        }
    }
    context.parameters = nullptr;
    context.persistent = nullptr;
    context.map = nullptr;
}

}  // namespace nelvo

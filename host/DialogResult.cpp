// SPDX-License-Identifier: MIT
#include "host/DialogResult.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "host/HandleAccess.h"
#include "host/ScriptingParameters.h"

namespace nelvo {

int16_t takeOverDialogResult(CallContext& context, const FilterParameters& settings,
                             const MarkingResult& marks) {
    *context.parameters = settings;
    recordParameters(context);
    PersistentBlock& block = *context.persistent;
    if (marks.mapBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return memFullErr;
    const auto bytes = static_cast<int32_t>(marks.mapBytes);
    if (&block == &context.ownBlock) {
        // A host that keeps no handles: the marks serve this run only.
        context.ownMap.assign(marks.map, marks.map + bytes);
        context.map = context.ownMap.data();
    } else {
        const std::optional<HandleAccess> handles = HandleAccess::of(context);
        if (!handles) return memFullErr;
        if (block.map != nullptr && context.map != nullptr) {
            handles->unlock(block.map);
            context.map = nullptr;
        }
        if (block.map == nullptr) {
            block.map = handles->create(std::max(bytes, 1));
            if (block.map == nullptr) return memFullErr;
        } else if (!handles->resize(block.map, std::max(bytes, 1))) {
            return memFullErr;
        }
        context.map = reinterpret_cast<uint8_t*>(handles->lock(block.map));
        if (context.map == nullptr) return memFullErr;
    }
    if (bytes > 0) std::memcpy(context.map, marks.map, static_cast<std::size_t>(bytes));
    block.mapWidth = marks.mapWidth;
    block.mapBytes = marks.mapBytes;
    block.showDialogNext = 0;
    return noErr;
}

}  // namespace nelvo

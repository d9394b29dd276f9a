// SPDX-License-Identifier: MIT
#include "dialog/PreviewSource.h"
#include "host/RecordRects.h"

namespace nelvo {

PreviewTarget preparePreviewSource(const FilterRecord& record, FilterBase& engine,
                                   std::int32_t width, std::int32_t height,
                                   const PreviewBuffers& buffers) {
    const ::VRect in = inRectOf(record);
    const VRect region{in.top, in.left, in.bottom, in.right};
    PreviewTarget target;
    target.engine = &engine;
    target.width = width;
    target.height = height;
    target.sourcePixels = buffers.sourcePixels;
    target.optimizedPixels = buffers.optimizedPixels;
    target.rowBytes = buffers.rowBytes;
    target.colBytes = buffers.colBytes;
    const bool masked = record.haveMask && record.maskData != nullptr;
    if (!masked) {
        target.sourceRegion = region;
        return target;
    }
    const auto* selection = static_cast<const std::uint8_t*>(record.maskData);
    target.selection = selection;
    target.selectionRowBytes = record.maskRowBytes;
    // The grey plane is made from the undimmed picture.
    engine.setSource(buffers.sourcePixels, buffers.rowBytes, buffers.colBytes, region);
    engine.dimUnselected(buffers.sourcePixels, buffers.rowBytes, buffers.colBytes, selection,
                         record.maskRowBytes, region);
    return target;
}

}  // namespace nelvo

// SPDX-License-Identifier: MIT
// Where the preview's computations find the host's picture: the engine, the display
// copies of the preview control and the host's selection, for every window layer.
#pragma once

#include <cstdint>

#include "PIFilter.h"
#include "dialog/PreviewUpdater.h"
#include "engine/FilterBase.h"

namespace nelvo {

// A preview control's 8-bit display copies of the whole filter rectangle, laid out alike.
struct PreviewBuffers {
    std::uint8_t* sourcePixels = nullptr;
    std::uint8_t* optimizedPixels = nullptr;
    std::int32_t rowBytes = 0, colBytes = 0;
};

// The computations' target for `record` (width x height, the whole filter rectangle,
// already in `buffers.sourcePixels`). Without a selection the first computation hands the
// picture to the engine; with one, the engine takes the undimmed picture here and the
// source copy is dimmed outside the selection, as every view shows it.
PreviewTarget preparePreviewSource(const FilterRecord& record, FilterBase& engine,
                                   std::int32_t width, std::int32_t height,
                                   const PreviewBuffers& buffers);

}  // namespace nelvo

// SPDX-License-Identifier: MIT
// The host's rectangles, whether it gives the big-document record with their
// 32-bit forms or, as hosts older than interface 8.0 do, only the 16-bit
// fields of the filter record itself.
#pragma once

#include <cstdint>

#include "PIFilter.h"

namespace nelvo {

// The largest side the 16-bit fields can describe. A host without 32-bit
// coordinates cannot tell a picture of this side from a larger one it cut.
constexpr int32_t kLargestSixteenBitSide = 32767;

inline ::VRect widened(const Rect& r) {
    return ::VRect{r.top, r.left, r.bottom, r.right};
}

inline Rect narrowed(const ::VRect& r) {
    return Rect{static_cast<int16>(r.top), static_cast<int16>(r.left), static_cast<int16>(r.bottom),
                static_cast<int16>(r.right)};
}

inline ::VRect filterRectOf(const FilterRecord& record) {
    return record.bigDocumentData != nullptr ? record.bigDocumentData->filterRect32
                                             : widened(record.filterRect);
}

inline ::VRect inRectOf(const FilterRecord& record) {
    return record.bigDocumentData != nullptr ? record.bigDocumentData->inRect32
                                             : widened(record.inRect);
}

// Asks for the input, output and mask rectangles of the next advanceState. The
// callers keep every rectangle within the filter rectangle, so that the 16-bit
// forms hold them whole.
inline void requestRects(FilterRecord& record, const ::VRect& in, const ::VRect& out,
                         const ::VRect& mask) {
    if (record.bigDocumentData != nullptr) {
        record.bigDocumentData->inRect32 = in;
        record.bigDocumentData->outRect32 = out;
        record.bigDocumentData->maskRect32 = mask;
    } else {
        record.inRect = narrowed(in);
        record.outRect = narrowed(out);
        record.maskRect = narrowed(mask);
    }
}

// Whether the 16-bit fields describe the picture without doubt: both corners
// of the filter rectangle in order, and every side below the largest value.
inline bool sixteenBitRectUsable(const FilterRecord& record) {
    const Rect& r = record.filterRect;
    return record.imageSize.v >= 0 && record.imageSize.h >= 0 && r.top >= 0 && r.left >= 0 &&
           r.top <= r.bottom && r.left <= r.right && r.bottom < kLargestSixteenBitSide &&
           r.right < kLargestSixteenBitSide && record.imageSize.v < kLargestSixteenBitSide &&
           record.imageSize.h < kLargestSixteenBitSide;
}

// Whether the filter rectangle is one the module can walk: corners in order,
// inside the picture when the host says how large it is, and no side longer
// than `largestSide`, so that no width, height or area overflows.
inline bool filterRectSound(const FilterRecord& record, int32_t largestSide) {
    const ::VRect r = filterRectOf(record);
    const ::VPoint size = record.bigDocumentData != nullptr
                              ? record.bigDocumentData->imageSize32
                              : ::VPoint{record.imageSize.v, record.imageSize.h};
    const bool sized = size.v > 0 && size.h > 0;
    return r.top >= 0 && r.left >= 0 && r.top <= r.bottom && r.left <= r.right &&
           int64_t{r.bottom} - r.top <= largestSide && int64_t{r.right} - r.left <= largestSide &&
           (!sized || (r.bottom <= size.v && r.right <= size.h));
}

}  // namespace nelvo

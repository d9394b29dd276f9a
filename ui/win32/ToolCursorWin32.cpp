// SPDX-License-Identifier: MIT
#include "ui/win32/ToolCursorWin32.h"

namespace nelvo {

HCURSOR createMaskCursor(const CursorShape& shape) {
    // The masks' rows are padded to 16 bits, most significant bit first: the layout
    // CreateCursor reads.
    if (shape.size <= 0 || shape.rowBytes % 2 != 0) return nullptr;
    return CreateCursor(GetModuleHandleW(nullptr), shape.hotX, shape.hotY, shape.size, shape.size,
                        shape.andMask.data(), shape.xorMask.data());
}

ToolCursorsWin32::~ToolCursorsWin32() {
    if (cursor_ != nullptr) DestroyCursor(cursor_);
    if (replaced_ != nullptr) DestroyCursor(replaced_);
}

HCURSOR ToolCursorsWin32::cursorFor(const CursorHandle& shape) {
    if (!shape) return nullptr;
    if (shape == shape_) return cursor_;
    HCURSOR made = createMaskCursor(*shape);
    if (made == nullptr) return nullptr;
    if (replaced_ != nullptr) DestroyCursor(replaced_);
    replaced_ = cursor_;
    cursor_ = made;
    shape_ = shape;
    return cursor_;
}

}  // namespace nelvo

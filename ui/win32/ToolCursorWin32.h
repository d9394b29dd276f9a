// SPDX-License-Identifier: MIT
// The brush and eraser outlines as system cursors. The shared PluginCursor draws the AND
// and XOR masks; a monochrome system cursor made from them inverts the screen under the
// outline, so it shows on any picture.
#pragma once

#include <windows.h>

#include "ui/shared/PluginCursor.h"

namespace nelvo {

// A cursor of the process's module with `shape`'s masks and hot spot; null when the
// system refuses it (a cell beyond what it can show, say).
HCURSOR createMaskCursor(const CursorShape& shape);

// The system cursor of the newest outline. The one it replaces may still be on screen
// until the caller sets the new one, so it is destroyed one replacement later.
class ToolCursorsWin32 {
  public:
    ToolCursorsWin32() = default;
    ~ToolCursorsWin32();
    ToolCursorsWin32(const ToolCursorsWin32&) = delete;
    ToolCursorsWin32& operator=(const ToolCursorsWin32&) = delete;

    // The cursor for `shape`, made on its first use; null when it cannot be made.
    HCURSOR cursorFor(const CursorHandle& shape);

  private:
    CursorHandle shape_;
    HCURSOR cursor_ = nullptr;
    HCURSOR replaced_ = nullptr;
};

}  // namespace nelvo

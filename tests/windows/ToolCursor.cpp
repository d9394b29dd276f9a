// SPDX-License-Identifier: MIT
// The brush outline as a system cursor: for outlines from the crosshair to a large circle,
// the cursor the system made holds exactly the AND and XOR masks that were drawn (so the
// outline's pixels invert the screen and all others leave it alone) and the centre as its
// hot spot; the dialog's cursor cache makes one cursor per outline.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "ui/shared/PluginCursor.h"
#include "ui/win32/ToolCursorWin32.h"

namespace {

int failures = 0;

void check(bool held, const char* what, unsigned diameter) {
    std::printf("%s: %s (diameter %u)\n", held ? "ok" : "FAILED", what, diameter);
    if (!held) ++failures;
}

// The cursor's monochrome mask bitmap: the AND mask above the XOR mask, rows padded to
// 16 bits as a device-dependent monochrome bitmap keeps them.
std::vector<std::uint8_t> maskBits(HBITMAP mask, int& width, int& height) {
    BITMAP info{};
    GetObjectW(mask, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(info.bmWidthBytes) *
                                   static_cast<std::size_t>(info.bmHeight));
    const LONG read = GetBitmapBits(mask, static_cast<LONG>(bits.size()), bits.data());
    if (read != static_cast<LONG>(bits.size())) bits.clear();
    return bits;
}

void checkOutline(unsigned diameter) {
    nelvo::PluginCursor cursor;
    if (!cursor.setSize(diameter)) {
        check(false, "the outline was drawn", diameter);
        return;
    }
    const nelvo::CursorShape& shape = *cursor.handle();
    HCURSOR made = nelvo::createMaskCursor(shape);
    check(made != nullptr, "the system made the cursor", diameter);
    if (made == nullptr) return;
    ICONINFO icon{};
    const bool read = GetIconInfo(made, &icon) != 0;
    check(read && icon.fIcon == FALSE && icon.hbmColor == nullptr, "it is a monochrome cursor",
          diameter);
    check(read && static_cast<int>(icon.xHotspot) == shape.hotX &&
              static_cast<int>(icon.yHotspot) == shape.hotY,
          "its hot spot is the outline's centre", diameter);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> bits =
        read ? maskBits(icon.hbmMask, width, height) : std::vector<std::uint8_t>{};
    bool same = width == shape.size && height == 2 * shape.size && !bits.empty();
    int inverting = 0;
    for (int y = 0; same && y < shape.size; ++y)
        for (int x = 0; x < shape.size; ++x) {
            const auto bit = [&](int row) {
                const std::size_t at = static_cast<std::size_t>(row * shape.rowBytes + x / 8);
                return ((bits[at] >> (7 - x % 8)) & 1) != 0;
            };
            const bool andBit = bit(y), xorBit = bit(y + shape.size);
            same = same && andBit == shape.andBit(x, y) && xorBit == shape.xorBit(x, y);
            if (andBit && xorBit) ++inverting;
        }
    check(same, "its masks are the drawn ones", diameter);
    check(inverting > 0, "the outline inverts the screen", diameter);
    if (icon.hbmMask != nullptr) DeleteObject(icon.hbmMask);
    if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
    DestroyCursor(made);
}

}  // namespace

int main() {
    for (const unsigned diameter : {1u, 3u, 9u, 16u, 17u, 101u, 400u}) checkOutline(diameter);

    nelvo::PluginCursor cursor;
    nelvo::ToolCursorsWin32 cursors;
    cursor.setSize(9);
    const nelvo::CursorHandle first = cursor.handle();
    HCURSOR small = cursors.cursorFor(first);
    check(small != nullptr && cursors.cursorFor(first) == small,
          "the same outline keeps its cursor", 9);
    cursor.setSize(40);
    HCURSOR large = cursors.cursorFor(cursor.handle());
    check(large != nullptr && large != small, "a new outline gets a new cursor", 40);
    check(cursors.cursorFor(nullptr) == nullptr, "no outline, no cursor", 0);
    std::printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
    return failures == 0 ? 0 : 1;
}

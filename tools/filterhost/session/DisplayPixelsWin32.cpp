// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "PIPlatformContext.h"
#include "session/DisplayPixels.h"
#include "ui/shared/ScreenPixels.h"
#include "ui/win32/DibSections.h"

namespace filterhost {
namespace {

// The 32-bit top-down DIB section that `dc` holds, as a surface to draw into
// directly; nothing for any other device context.
std::optional<PlatformDrawContext> surfaceOf(HDC dc) {
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION dib{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib)
        return std::nullopt;
    if (dib.dsBm.bmBitsPixel != 32 || dib.dsBm.bmBits == nullptr || dib.dsBmih.biHeight >= 0)
        return std::nullopt;
    return PlatformDrawContext{kPlatformDrawContextVersion, dib.dsBm.bmBits, dib.dsBm.bmWidthBytes,
                               dib.dsBm.bmWidth, dib.dsBm.bmHeight};
}

}  // namespace

// On Windows a plug-in hands displayPixels a device context. The conversion is the one
// the module falls back to without a host routine, so that the preview looks the same
// under any host of ours.
OSErr displayPixels(const PSPixelMap* source, const VRect* srcRect, int32 dstRow, int32 dstCol,
                    void* platformContext) {
    const auto dc = static_cast<HDC>(platformContext);
    if (dc == nullptr || source == nullptr || srcRect == nullptr) return paramErr;
    if (const std::optional<PlatformDrawContext> surface = surfaceOf(dc)) {
        GdiFlush();  // drawing GDI may still hold back lands first
        return nelvo::drawPixelMap(source, srcRect, dstRow, dstCol, &*surface);
    }
    // Any other device context: through a bitmap of the rectangle's size.
    const int32 width = srcRect->right - srcRect->left;
    const int32 height = srcRect->bottom - srcRect->top;
    if (width <= 0 || height <= 0) return paramErr;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    const PlatformDrawContext rectangle{kPlatformDrawContextVersion, pixels.data(), width * 4,
                                        width, height};
    const OSErr drawn = nelvo::drawPixelMap(source, srcRect, 0, 0, &rectangle);
    if (drawn != noErr) return drawn;
    const BITMAPINFO info = nelvo::topDownInfo(width, height);
    SetDIBitsToDevice(dc, dstCol, dstRow, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                      0, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    return noErr;
}

}  // namespace filterhost

// SPDX-License-Identifier: MIT
// 32-bit top-down DIB sections, the surfaces the plug-in's Win32 windows keep their
// pictures in, and half-tone scaling of a picture into one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/shared/ImageReduction.h"

namespace nelvo {

// The header of a width x height top-down picture, four bytes a pixel (blue, green, red
// and a fourth), rows without padding. Inline, so that programs without the windows
// themselves (the host's displayPixels) describe their pictures the same way.
inline BITMAPINFO topDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A zeroed width x height section; null when it cannot be made. `bits`, when given, gets
// its first pixel.
HBITMAP makeDibSection(int width, int height, std::uint32_t** bits = nullptr);

// Draws `picture` (whose stride is a multiple of four) scaled onto the whole of `target`,
// a section of width x height, with half-tone stretching.
void stretchPicture(HBITMAP target, int width, int height, const PixelBuffer& picture);

}  // namespace nelvo

// SPDX-License-Identifier: MIT
// 8-bit interleaved pixel maps of every image mode to 32-bit screen pixels: the work of
// the host's displayPixels, also used by the preview when a host offers none.
#pragma once

#include <cstdint>

#include "PIFilter.h"
#include "PIPlatformContext.h"

namespace nelvo {

// Draws srcRect of `map` (rectangle in the map's bounds coordinates) at (dstRow, dstCol)
// of `target`, clipped to the target and to the map's bounds. Modes: grey scale, duotone,
// bitmap and indexed (first channel as grey), RGB, CMYK (samples as the host stores them,
// 255 = no ink), HSB, HSL, Lab (L 0..255 for 0..100, a and b offset by 128, D65 white),
// multichannel (first channel as grey). Samples are one byte each (plane bytes 1).
// Returns noErr or paramErr.
OSErr drawPixelMap(const PSPixelMap* map, const VRect* srcRect, int32 dstRow, int32 dstCol,
                   const PlatformDrawContext* target);

// A preview's 8-bit interleaved copy of the filter rectangle of `record`.
struct DisplayCopy {
    const std::uint8_t* pixels;
    int32 rowBytes, colBytes;
    int32 width, height;
};

// Renders [left, right) x [top, bottom) of `copy` into the 32-bit surface `surface`
// (rows of `surfaceRowBytes`, the copy's pixel (0, 0) at its start) through the host's
// displayPixels, in tiles of at most tileWidth x tileHeight; a tile the host cannot draw
// (or every tile, without a host routine) is drawn by drawPixelMap.
//
// Each tile goes to the host as a pixel map of its own, whose first pixel is the tile's
// and whose bounds are the tile's size from (0, 0): hosts that draw from the map's first
// row whatever the source rectangle says draw it right too. Where the platform's
// displayPixels draws into a device context (Windows: an HDC), `deviceContext` is one
// that holds the surface, and each tile goes to its place in it; elsewhere (nullptr)
// each tile's part of the surface is handed as a PlatformDrawContext. Returns whether
// the host drew any tile (through a device context the caller then lets the drawing
// finish before it reads the surface).
bool renderThroughHost(const FilterRecord& record, const DisplayCopy& copy, int32 left, int32 top,
                       int32 right, int32 bottom, std::uint8_t* surface, int32 surfaceRowBytes,
                       int32 tileWidth, int32 tileHeight, void* deviceContext = nullptr);

}  // namespace nelvo

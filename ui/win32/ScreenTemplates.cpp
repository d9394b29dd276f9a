// SPDX-License-Identifier: MIT
#include "ui/win32/ScreenTemplates.h"

#include <cmath>
#include <cstring>

#include "resources/pictures/PictureResourceWin32.h"
#include "ui/shared/ScreenMetrics.h"

namespace nelvo {

namespace {

// The fixed part of an extended template (DLGTEMPLATEEX) before its variable fields,
// packed as the template stores it.
#pragma pack(push, 2)
struct ExtendedHeader {
    WORD version;
    WORD signature;
    DWORD helpId;
    DWORD exStyle;
    DWORD style;
    WORD items;
    short x, y, cx, cy;
};
#pragma pack(pop)
static_assert(sizeof(ExtendedHeader) == 26);

// Steps over a menu or class field (none, an ordinal or a string) or a title (a string)
// in words starting at `at`; the end when the template ends first.
std::size_t skipField(const WORD* words, std::size_t at, std::size_t count, bool ordinalAllowed) {
    if (at >= count) return count;
    if (ordinalAllowed && words[at] == 0xFFFF) return at + 2;
    while (at < count && words[at] != 0) ++at;
    return at + 1;
}

}  // namespace

double templateScale() {
    return isLargeScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) ? 1.5 : 1.0;
}

std::vector<DWORD> scaledTemplate(int templateId, double scale) {
    HMODULE module = thisModule();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5));
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD bytes = SizeofResource(module, found);
    if (data == nullptr || bytes < sizeof(ExtendedHeader)) return {};
    std::vector<DWORD> copy((bytes + 3) / 4, 0);
    std::memcpy(copy.data(), data, bytes);
    ExtendedHeader header{};
    std::memcpy(&header, copy.data(), sizeof header);
    if (header.version != 1 || header.signature != 0xFFFF || (header.style & DS_SETFONT) == 0)
        return {};
    auto* words = reinterpret_cast<WORD*>(copy.data());
    const std::size_t count = bytes / 2;
    std::size_t at = sizeof(ExtendedHeader) / 2;
    at = skipField(words, at, count, true);   // menu
    at = skipField(words, at, count, true);   // window class
    at = skipField(words, at, count, false);  // title
    if (at >= count) return {};
    words[at] = static_cast<WORD>(std::lround(words[at] * scale));  // the point size
    return copy;
}

}  // namespace nelvo

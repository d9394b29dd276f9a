// SPDX-License-Identifier: MIT
// The module's dialog templates as the windows are made from them. On a large screen the
// template's font is 1.5 times larger, and every dialog unit with it, so that a dialog is
// laid out as on a normal screen, only larger, with room for its large pictures.
#pragma once

#include <windows.h>

#include <vector>

namespace nelvo {

// How much larger a template's font is made: 1.5 on a large screen, otherwise 1.
double templateScale();

// A copy of extended template `templateId` of the module with its font's point size
// multiplied by `scale` (rounded); empty when the module has no such template or it is
// not an extended template with a font. DWORD-aligned, as the system reads templates.
std::vector<DWORD> scaledTemplate(int templateId, double scale);

// The template's address for CreateDialogIndirectParam and DialogBoxIndirectParam.
inline const DLGTEMPLATE* templateOf(const std::vector<DWORD>& copy) {
    return reinterpret_cast<const DLGTEMPLATE*>(copy.data());
}

}  // namespace nelvo

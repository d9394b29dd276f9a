// SPDX-License-Identifier: MIT
// A modal dialog on a template of the module, whose messages go to a handler with the
// dialog's own state. Every message runs through guardHandler, so that nothing thrown
// crosses the system's dispatch.
#pragma once

#include <windows.h>

#include <vector>

#include "resources/pictures/PictureResourceWin32.h"
#include "ui/shared/HandlerGuard.h"
#include "ui/win32/ScreenTemplates.h"

namespace nelvo {

template <typename State>
using ModalHandler = INT_PTR (*)(HWND window, UINT message, WPARAM w, LPARAM l, State& state);

// A window on a template of the module bound to its handler and state: the dialog
// procedure of both modal and modeless dialogs.
template <typename State>
struct DialogBinding {
    State* state;
    ModalHandler<State> handle;

    // The messages before WM_INITDIALOG (the font) find no binding yet.
    static INT_PTR CALLBACK proc(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, l);
        auto* bound = reinterpret_cast<DialogBinding*>(GetWindowLongPtrW(window, DWLP_USER));
        if (bound == nullptr) return FALSE;
        return guardHandler(INT_PTR{FALSE},
                            [&] { return bound->handle(window, message, w, l, *bound->state); });
    }
};

// Runs template `templateId` over `owner` (may be null) until EndDialog; returns its
// result. `state` outlives the dialog.
template <typename State>
INT_PTR runModalDialog(int templateId, HWND owner, State& state, ModalHandler<State> handle) {
    DialogBinding<State> binding{&state, handle};
    const std::vector<DWORD> scaled = scaledTemplate(templateId, templateScale());
    if (scaled.empty())
        return DialogBoxParamW(thisModule(), MAKEINTRESOURCEW(templateId), owner,
                               &DialogBinding<State>::proc, reinterpret_cast<LPARAM>(&binding));
    return DialogBoxIndirectParamW(thisModule(), templateOf(scaled), owner,
                                   &DialogBinding<State>::proc, reinterpret_cast<LPARAM>(&binding));
}

}  // namespace nelvo

// SPDX-License-Identifier: MIT
// The Win32 dialog's side of the brush and eraser: mouse messages on the preview start,
// continue and end a stroke (or a pan with the space bar held); the mouse wheel over the
// preview scrolls and zooms; the tool tabs; and the cursor over the preview, the tool's
// outline as an inverting system cursor or the hand while panning. The drag itself is the
// shared HandMarking's.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <memory>
#include <utility>

#include "dialog/MarkingTools.h"
#include "dialog/ZoomNavigation.h"
#include "resources/DialogResources.h"
#include "resources/strings/StringIds.h"
#include "ui/win32/EditingDialogWin32.h"
#include "ui/win32/PreviewWindow.h"
#include "util/LoadString.h"

namespace nelvo {

void EditingDialogWin32::installPreviewCallbacks() {
    preview_->onButtonDown = [this](IntPoint p) { marks_->press(p, spaceHeld_, brushSelected()); };
    preview_->onMouseMove = [this](IntPoint p) { marks_->move(p); };
    preview_->onButtonUp = [this](IntPoint) { marks_->release(); };
    preview_->onSetCursor = [this] {
        updateCursor();
        return true;
    };
}

bool EditingDialogWin32::brushSelected() const {
    return SendMessageW(item(editing::kToolTabs), TCM_GETCURSEL, 0, 0) == 0;
}

void EditingDialogWin32::createHandMarking() {
    MarkingCanvas canvas = previewCanvas(*preview_, *updater_);
    canvas.toolSize = [this](bool brush) {
        return sliderValue(brush ? editing::kBrushSizeSlider : editing::kEraserSizeSlider);
    };
    canvas.brushIntensity = [this] { return sliderValue(editing::kBrushIntensitySlider); };
    canvas.panBy = [this](int dx, int dy) { panBy(dx, dy); };
    canvas.panEnded = [this] { updateCursor(); };
    canvas.marksChanged = [this] { startUpdate(UpdateMode::Marks); };
    marks_ = std::make_unique<HandMarking>(std::move(canvas), imageWidth_, imageHeight_);
}

void EditingDialogWin32::stepToolSize(bool larger) {
    const bool brush = brushSelected();
    const int sliderId = brush ? editing::kBrushSizeSlider : editing::kEraserSizeSlider;
    HWND size = item(sliderId);
    const int low = static_cast<int>(SendMessageW(size, TBM_GETRANGEMIN, 0, 0));
    const int high = static_cast<int>(SendMessageW(size, TBM_GETRANGEMAX, 0, 0));
    SendMessageW(size, TBM_SETPOS, TRUE, steppedToolSize(sliderValue(sliderId), larger, low, high));
    // A position set by the program sends no notification: the box and the cursor follow
    // here.
    syncEditFromSlider(brush ? editing::kBrushSizeEdit : editing::kEraserSizeEdit);
    if (resizeCursor()) updateCursor();
}

void EditingDialogWin32::onToolTabChanged() {
    const bool brush = brushSelected();
    for (int id :
         {editing::kBrushSizeLabel, editing::kBrushIntensityLabel, editing::kBrushSizeEdit,
          editing::kBrushIntensityEdit, editing::kBrushSizeSlider, editing::kBrushIntensitySlider,
          editing::kIntensityMinusMark, editing::kIntensityZeroMark, editing::kIntensityPlusMark})
        ShowWindow(item(id), brush ? SW_SHOW : SW_HIDE);
    for (int id : {editing::kEraserSizeLabel, editing::kEraserSizeEdit, editing::kEraserSizeSlider})
        ShowWindow(item(id), brush ? SW_HIDE : SW_SHOW);
    SetWindowTextW(
        item(editing::kToolTitle),
        loadString(brush ? strings::defectMarkingTitle : strings::rubberToolTitle).c_str());
    if (resizeCursor()) updateCursor();
}

// The outline's diameter follows the current tool's size at the preview's zoom.
bool EditingDialogWin32::resizeCursor() {
    const int sliderId = brushSelected() ? editing::kBrushSizeSlider : editing::kEraserSizeSlider;
    return brushCursor_.setSize(cursorDiameter(sliderValue(sliderId), preview_->zoom));
}

// The hand while the space bar is held or a pan is under way, otherwise the tool's
// outline. Only the preview's cursor changes: elsewhere the next mouse move would undo it
// anyway, and a slider being dragged keeps its arrow.
void EditingDialogWin32::updateCursor() {
    POINT at{};
    GetCursorPos(&at);
    const HWND previewWindow = preview_->window();
    if (GetCapture() != previewWindow && WindowFromPoint(at) != previewWindow) return;
    if (spaceHeld_ || marks_->mode() == DragMode::Pan) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return;
    }
    const CursorHandle shape = toolCursorShape(
        brushCursor_, static_cast<std::uint32_t>(sliderValue(editing::kBrushSizeSlider)));
    if (HCURSOR cursor = toolCursors_.cursorFor(shape)) SetCursor(cursor);
}

// The wheel goes to the window with the focus; over the preview it is the preview's
// whatever has the focus: plain it scrolls, with Shift (or tilted) sideways, with Ctrl or
// Alt it zooms around the mouse. False when the mouse is elsewhere.
bool EditingDialogWin32::onWheel(const MSG& message) {
    const POINT screen{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    const HWND previewWindow = preview_->window();
    if (WindowFromPoint(screen) != previewWindow) return false;
    const int delta = GET_WHEEL_DELTA_WPARAM(message.wParam);
    const IntRect client = preview_->clientRect();
    if (message.message == WM_MOUSEHWHEEL) {
        // Tilting right shows more of the right: the picture moves left.
        panBy(-wheelScrollDistance(delta, client.width()), 0);
        return true;
    }
    const WORD keys = GET_KEYSTATE_WPARAM(message.wParam);
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    switch (wheelActionFor((keys & MK_CONTROL) != 0, alt, (keys & MK_SHIFT) != 0)) {
        case WheelAction::ScrollVertical:
            panBy(0, wheelScrollDistance(delta, client.height()));
            break;
        case WheelAction::ScrollHorizontal:
            panBy(wheelScrollDistance(delta, client.width()), 0);
            break;
        case WheelAction::Zoom: {
            POINT point = screen;
            ScreenToClient(previewWindow, &point);
            zoomStep(delta > 0, IntPoint{point.x, point.y});
            break;
        }
    }
    return true;
}

}  // namespace nelvo

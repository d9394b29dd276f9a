// SPDX-License-Identifier: MIT
// dialog-bench.exe MODULE.8bf PICTURE.tif WORK_FOLDER [STEPS]: the Win32 editing dialog's
// speed as a Windows editor's user meets it. The module is loaded as a host loads it and
// shows its dialog on PICTURE; a 10 ms timer of the interface thread (the thread the
// dialog's own message loop serves) drives it and times, from the outside of the dialog:
//   - the first preview: from the call into the module to the dialog on screen with its
//     picture painted;
//   - intensity steps in the "Optimized" view, at fit and at 100 %: from the slider's
//     notification to the finished view painted;
//   - the longest interface stall while a computation runs, and after it, while the
//     finished view is drawn: a probe thread posts a stamped message to a window of the
//     interface thread a millisecond or two after the last one was served, and the
//     longest wait of one of them to be dispatched is the longest time the thread did
//     not serve its queue.
// Times are in milliseconds, exact to the probe's period.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dialog/ZoomNavigation.h"
#include "imageio/ImageFiles.h"
#include "module/PluginModule.h"
#include "resources/DialogResources.h"
#include "session/HostServices.h"
#include "session/HostSession.h"

using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
    double firstPreview = -1;
    std::vector<double> fitSteps, actualSizeSteps;
    double computingStall = 0, drawingStall = 0;
    bool finished = false;
};

// The script the timer plays: open, switch to "Optimized", step the intensity at fit,
// zoom to 100 %, step again, close.
class Driver {
  public:
    Driver(int steps, Clock::time_point start) : steps_(steps), start_(start) {}

    void tick() {
        const Clock::time_point now = Clock::now();
        if (dialog_ == nullptr) find();
        if (dialog_ == nullptr) return;
        if (figures.firstPreview < 0) {
            if (painted()) figures.firstPreview = msBetween(start_, now);
            return;
        }
        if (computing() || !painted()) return;
        if (measuring_) {
            (zoomedIn_ ? figures.actualSizeSteps : figures.fitSteps)
                .push_back(msBetween(stepStart_, now));
            measuring_ = false;
        }
        next();
    }

    // A probe message posted at `posted` is dispatched now: the thread served no message
    // for that long. While a step is measured, it counts as a stall of the computation
    // if the progress still shows, else of drawing the finished view. The probe's
    // messages also look for the end of a step or of the opening, more often than the
    // timer can.
    void probed(Clock::time_point posted) {
        if (measuring_) {
            double& longest = computing() ? figures.computingStall : figures.drawingStall;
            longest = std::max(longest, msBetween(posted, Clock::now()));
        }
        if (measuring_ || figures.firstPreview < 0) tick();
    }

    Figures figures;

  private:
    HWND item(int id) const { return GetDlgItem(dialog_, id); }

    bool computing() const { return IsWindowVisible(item(nelvo::editing::kProgress)) != 0; }

    // No part of the preview waits to be painted.
    bool painted() const {
        return GetUpdateRect(item(nelvo::editing::kPreview), nullptr, FALSE) == 0;
    }

    void find() {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM self) -> BOOL {
                if (IsWindowVisible(window) == 0 ||
                    GetDlgItem(window, nelvo::editing::kPreview) == nullptr)
                    return TRUE;
                reinterpret_cast<Driver*>(self)->dialog_ = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(this));
    }

    void next() {
        if (!optimizedView_) {
            optimizedView_ = true;
            HWND tabs = item(nelvo::editing::kViewTabs);
            SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
            NMHDR change{tabs, static_cast<UINT_PTR>(nelvo::editing::kViewTabs), TCN_SELCHANGE};
            SendMessageW(dialog_, WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
            return;
        }
        if (stepsDone_ == steps_ && !zoomedIn_) {
            zoomedIn_ = true;
            stepsDone_ = 0;
            HWND box = item(nelvo::editing::kZoomBox);
            const auto actualSize =
                std::find(nelvo::kZoomLevels.begin(), nelvo::kZoomLevels.end(), 1.0) -
                nelvo::kZoomLevels.begin();
            SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(actualSize), 0);
            SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(nelvo::editing::kZoomBox, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(box));
            return;
        }
        if (stepsDone_ == steps_) {
            if (!figures.finished) PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
            figures.finished = true;
            return;
        }
        // Up and down by one, as the arrow keys on the slider do.
        HWND slider = item(nelvo::editing::kIntensitySlider);
        const auto position = SendMessageW(slider, TBM_GETPOS, 0, 0);
        const bool up = stepsDone_ % 2 == 0;
        SendMessageW(slider, TBM_SETPOS, TRUE, position + (up ? 1 : -1));
        ++stepsDone_;
        measuring_ = true;
        stepStart_ = Clock::now();
        SendMessageW(dialog_, WM_HSCROLL, MAKEWPARAM(up ? TB_LINEDOWN : TB_LINEUP, 0),
                     reinterpret_cast<LPARAM>(slider));
    }

    const int steps_;
    const Clock::time_point start_;
    Clock::time_point stepStart_;
    HWND dialog_ = nullptr;
    bool optimizedView_ = false;
    bool zoomedIn_ = false;
    bool measuring_ = false;
    int stepsDone_ = 0;
};

Driver* driver = nullptr;

void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD) {
    if (driver != nullptr) driver->tick();
}

constexpr UINT kProbe = WM_APP + 1;
static_assert(sizeof(LPARAM) >= sizeof(Clock::rep), "the stamp travels in lParam");

std::atomic<bool> probeWaiting{false};

LRESULT CALLBACK probeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kProbe) return DefWindowProcW(window, message, wParam, lParam);
    probeWaiting = false;
    if (driver != nullptr)
        driver->probed(Clock::time_point(Clock::duration(static_cast<Clock::rep>(lParam))));
    return 0;
}

// A message-only window of the interface thread and the thread that posts to it, each
// message stamped with the time it was posted. One message waits at a time: a queue that
// never runs dry would hold back the window's painting, which comes only then.
class StallProbe {
  public:
    StallProbe() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = probeWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"NelvoBenchProbe";
        RegisterClassW(&windowClass);
        window_ = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
        poster_ = std::thread([this] {
            while (!stop_) {
                if (!probeWaiting.exchange(true))
                    PostMessageW(window_, kProbe, 0,
                                 static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
                Sleep(1);
            }
        });
    }
    ~StallProbe() {
        stop_ = true;
        poster_.join();
        DestroyWindow(window_);
    }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

  private:
    HWND window_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread poster_;
};

std::string list(const std::vector<double>& values) {
    std::string s;
    for (const double v : values) s += std::to_string(static_cast<long>(v + 0.5)) + " ";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: dialog-bench MODULE.8bf PICTURE.tif WORK_FOLDER [STEPS]\n", stderr);
        return 2;
    }
    const int steps = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    try {
        filterhost::ImageFile picture = filterhost::readImage(argv[2]);
        auto module = filterhost::PluginModule::load(argv[1]);
        filterhost::HostServices services;
        services.scripting().setRegistryPath(std::filesystem::path(argv[3]) / "registry.json");
        filterhost::HostSession session(*module, services);
        session.giveDescriptor(filterhost::Descriptor{}, plugInDialogDisplay);
        const Clock::time_point start = Clock::now();
        Driver driving(steps, start);
        driver = &driving;
        SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &onTick);
        int16_t result = 0;
        {
            const StallProbe probe;
            result = session.run(picture.document);
            driver = nullptr;
        }
        const Figures& f = driving.figures;
        std::printf("picture: %d x %d, %d channels of %d bits\n", picture.document.width,
                    picture.document.height, picture.document.planes, picture.document.depth);
        std::printf("first preview:             %8.0f ms (target 1500)\n", f.firstPreview);
        std::printf("intensity step, fit:       %s ms (target 150)\n", list(f.fitSteps).c_str());
        std::printf("intensity step, 100 %%:     %s ms (target 150)\n",
                    list(f.actualSizeSteps).c_str());
        std::printf(
            "longest interface stall:   %8.1f ms while computing, %.1f ms drawing the "
            "finished view (target 30)\n",
            f.computingStall, f.drawingStall);
        if (!f.finished) {
            std::fprintf(stderr, "dialog-bench: the script did not finish (result %d)\n", result);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dialog-bench: %s\n", e.what());
        return 1;
    }
}

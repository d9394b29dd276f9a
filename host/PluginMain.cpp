// SPDX-License-Identifier: MIT
// The module's entry point: a dispatcher that turns every failure into a
// result code, so that nothing escapes into the host.
#include <algorithm>
#include <cstring>
#include <new>

#include "host/Export.h"

#include "PIFilter.h"
#include "host/AboutBox.h"
#include "host/CallContext.h"
#include "host/ImageModes.h"
#include "host/RecordRects.h"
#include "host/Selectors.h"
#include "resources/pipl/PluginIdentity.h"

using namespace nelvo;

namespace {

// What a host must give for a selector, checked before anything of the record
// is read or written beyond these fields. Prepare and start need advanceState
// (interface 3.0), through which every pixel comes. Everything else has a way
// round it: without the big-document record (8.0) the 16-bit rectangles serve
// pictures below 32767 pixels a side; without the basic suite (5.0) handles
// come from the record's handle procedures or last one call, planes from the
// heap, and nothing is read from or recorded for scripting.
bool hostSuffices(const FilterRecord& record, int16_t selector) {
    if (selector == filterSelectorPrepare || selector == filterSelectorStart)
        return record.advanceState != nullptr;
    return true;
}

// Puts `text` where the host shows the module's own words, when it offers a
// place; the result then says the text is there.
int16_t refuseWithText(FilterRecord& record, const char* text, int16_t resultWithoutText) {
    if (record.errorString == nullptr) return resultWithoutText;
    const std::size_t length = std::min<std::size_t>(std::strlen(text), 255);
    unsigned char* pascal = *record.errorString;
    pascal[0] = static_cast<unsigned char>(length);
    std::memcpy(pascal + 1, text, length);
    return errReportString;
}

constexpr const char kPictureTooLarge[] =
    "This host gives the filter no 32-bit coordinates, and the picture reaches 32767 "
    "pixels on a side, beyond what the 16-bit ones can describe.";

void dispatch(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    if (selector == filterSelectorAbout) {
        // The basic suite is all we read. Hosts preset the result to an error and
        // take it from us, so a box closed as usual reports success.
        auto* about = static_cast<AboutRecord*>(record);
        beginCall(nullptr, about != nullptr ? about->sSPBasic : nullptr, nullptr, data);
        showAboutBox();
        if (result != nullptr) *result = noErr;
        return;
    }
    auto* filter = static_cast<FilterRecord*>(record);
    if (filter == nullptr || !hostSuffices(*filter, selector)) {
        if (result != nullptr) *result = errPlugInHostInsufficient;
        beginCall(nullptr, nullptr, nullptr, data);
        return;
    }
    if (filter->bigDocumentData == nullptr && selector != filterSelectorContinue &&
        selector != filterSelectorFinish && !sixteenBitRectUsable(*filter)) {
        const int16_t refused =
            refuseWithText(*filter, kPictureTooLarge, errPlugInHostInsufficient);
        if (result != nullptr) *result = refused;
        beginCall(nullptr, nullptr, nullptr, data);
        return;
    }
    if (selector == filterSelectorPrepare || selector == filterSelectorStart) {
        // A host may call whatever its menu enables: the module checks for
        // itself what it was given before it reads a pixel.
        const int16_t refused =
            !acceptsModeAndDepth(filter->imageMode, filter->depth) ? int16_t{filterBadMode}
            : !filterRectSound(*filter, kMaxImageSide)             ? int16_t{filterBadParameters}
                                                                   : int16_t{noErr};
        if (refused != noErr) {
            if (result != nullptr) *result = refused;
            beginCall(nullptr, nullptr, nullptr, data);
            return;
        }
    }
    beginCall(filter, filter->sSPBasic, result, data);
    if (filter->bigDocumentData != nullptr)
        filter->bigDocumentData->PluginUsing32BitCoordinates = 1;
    switch (selector) {
        case filterSelectorPrepare:
            prepare(*filter);
            break;
        case filterSelectorStart: {
            const int16_t outcome = start(callContext());
            if (result != nullptr) *result = outcome;
            break;
        }
        case filterSelectorContinue:
            continueFilter(*filter);
            break;
        default:  // parameters, finish and unknown selectors need no work
            break;
    }
}

}  // namespace

extern "C" NELVO_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data,
                                        int16_t* result) {
    try {
        dispatch(selector, record, data, result);
    } catch (const std::bad_alloc&) {
        // Host buffers and our own heap alike: the host's out-of-memory code is
        // what the user should see, not a generic failure.
        if (result != nullptr) *result = memFullErr;
    } catch (...) {
        if (result != nullptr) *result = -1;
    }
    callContext().suites.releaseAll();
}

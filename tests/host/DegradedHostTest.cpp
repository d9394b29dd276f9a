// SPDX-License-Identifier: MIT
// The real module on hosts that lack parts of the interface. What cannot be
// done on a host is refused before anything is touched; a host that lacks an
// optional part gets the same filtered image as a complete host.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "PIActions.h"
#include "module/PluginModule.h"
#include "resources/DialogResources.h"
#include "session/HostServices.h"
#include "session/HostSession.h"
#include "settings/FilterParameters.h"
#include "support/ModalCloser.h"
#include "support/TempDir.h"
#include "ui/qt/ControlId.h"

using namespace filterhost;

namespace {

// A smooth 8-bit RGB picture with dark 3 x 3 specks every 12 pixels.
Document dustyRgb8(int32_t width, int32_t height) {
    Document document;
    document.allocate(width, height, 3, plugInModeRGBColor, 8);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p =
                &document.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x)) *
                                 3];
            p[0] = static_cast<uint8_t>(150 + 20 * std::sin(x * 0.05));
            p[1] = static_cast<uint8_t>(140 + 15 * std::cos(y * 0.04));
            p[2] = static_cast<uint8_t>(120 + 10 * std::sin((x + y) * 0.03));
            if (y % 12 >= 5 && y % 12 <= 7 && x % 12 >= 5 && x % 12 <= 7) p[0] = p[1] = p[2] = 0;
        }
    }
    return document;
}

// How a host falls short: what it changes in the session and its services
// before the operation begins, and after the record is filled for each call.
// `dialog`: the module cannot read the replayed settings and shows its editing
// dialog, which the test confirms with OK at once.
struct Shortfall {
    std::string name;
    std::function<void(HostSession&, HostServices&)> before;
    std::function<void(FilterRecord&)> eachCall;
    bool dialog = false;
};

constexpr int kOkButton = 1;

// A host without suites has no scripting either: with no descriptor to say
// otherwise, the module shows its dialog.
void withoutBasicSuite(HostSession& session, HostServices&) {
    session.setWithoutBasicSuite(true);
    session.setWithoutScripting(true);
}

void withoutHandleProcedures(FilterRecord& record) {
    record.handleProcs = nullptr;
}

class DegradedHost : public ::testing::Test {
  protected:
    void SetUp() override { module = PluginModule::load(NELVO_MODULE_PATH); }

    struct Outcome {
        int16_t result = 0;
        Document document;
        intptr_t dataWord = 0;
        Handle parameters = nullptr;
        int32_t using32Bit = 0;
        std::string errorText;
        bool dialogShown = false;
        std::vector<std::string> problems;
    };

    // One replay, meant to be silent, on a fresh host with `shortfall`, in 16 x 16 tiles.
    Outcome run(const Shortfall& shortfall, int32_t width = 40, int32_t height = 30) {
        TempDir config;
        HostServices services;
        services.scripting().setRegistryPath(config / "registry.json");
        HostSession session(*module, services);
        session.giveDescriptor(Descriptor{}, plugInDialogSilent);
        if (shortfall.before) shortfall.before(session, services);
        session.beforeCall = [&shortfall](FilterRecord& record) {
            record.outTileHeight = record.outTileWidth = 16;
            if (shortfall.eachCall) shortfall.eachCall(record);
        };
        Outcome outcome;
        nelvo::test::testApplication();
        QTimer confirm;
        confirm.setInterval(5);
        QObject::connect(&confirm, &QTimer::timeout, [&outcome] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() !=
                        nelvo::templateObjectName(nelvo::templates::kEditingDialog) ||
                    !w->isVisible())
                    continue;
                outcome.dialogShown = true;
                if (auto* ok = nelvo::findControl<QPushButton>(w, kOkButton)) ok->click();
            }
        });
        confirm.start();
        outcome.document = dustyRgb8(width, height);
        outcome.result = session.run(outcome.document);
        outcome.dataWord = session.dataWord();
        outcome.parameters = session.parametersHandle();
        outcome.using32Bit = session.bigDocument().PluginUsing32BitCoordinates;
        outcome.errorText = session.errorText();
        outcome.problems = services.problems();
        return outcome;
    }

    std::unique_ptr<PluginModule> module;
};

TEST_F(DegradedHost, WhatCannotBeDoneIsRefusedWithNothingTouched) {
    struct Case {
        Shortfall shortfall;
        int32_t width;
        int16_t result;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{"no advanceState (older than 3.0)", nullptr,
          [](FilterRecord& record) { record.advanceState = nullptr; }},
         40,
         errPlugInHostInsufficient,
         ""},
        {{"16-bit coordinates only, a picture 32767 pixels wide",
          [](HostSession& s, HostServices&) { s.setWithoutBigDocument(true); }, nullptr},
         32767,
         errReportString,
         "reaches 32767 pixels on a side"},
        {{"16-bit coordinates only, a picture wider than they can say",
          [](HostSession& s, HostServices&) { s.setWithoutBigDocument(true); }, nullptr},
         40000,
         errReportString,
         "reaches 32767 pixels on a side"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.shortfall, c.width, 2);
        const std::string& name = c.shortfall.name;
        EXPECT_EQ(outcome.result, c.result) << name;
        EXPECT_NE(outcome.errorText.find(c.text), std::string::npos)
            << name << ": " << outcome.errorText;
        EXPECT_EQ(outcome.document.pixels, dustyRgb8(c.width, 2).pixels) << name;
        EXPECT_EQ(outcome.dataWord, 0) << name;
        EXPECT_EQ(outcome.parameters, nullptr) << name;
        EXPECT_EQ(outcome.using32Bit, 0) << name;
        for (const std::string& problem : outcome.problems)
            ADD_FAILURE() << name << ": " << problem;
    }
}

TEST_F(DegradedHost, OptionalPartMissingFiltersAsACompleteHostDoes) {
    const Outcome complete = run(Shortfall{"complete", nullptr, nullptr});
    ASSERT_EQ(complete.result, noErr);
    ASSERT_NE(complete.document.pixels, dustyRgb8(40, 30).pixels);  // the specks went

    struct Case {
        Shortfall shortfall;
        bool keepsState;  // the host holds the parameters and the data word afterwards
    };
    const std::vector<Case> cases = {
        {{"no descriptor suites",
          [](HostSession&, HostServices& h) {
              h.limits().refusedSuites = {kPSActionDescriptorSuite, kPSDescriptorRegistrySuite};
          },
          nullptr},
         true},
        {{"no descriptor registry",
          [](HostSession&, HostServices& h) {
              h.limits().refusedSuites = {kPSDescriptorRegistrySuite};
          },
          nullptr},
         true},
        {{"8-bit RGB only: no depth field, no column steps, no padding",
          [](HostSession& s, HostServices&) {
              s.setWithoutDepth(true);
              s.setWithoutColumnSteps(true);
          },
          [](FilterRecord& record) {
              record.supportsPadding = false;
              record.supportsAbsolute = false;
          }},
         true},
        {{"no progress or abort procedures", nullptr,
          [](FilterRecord& record) {
              record.progressProc = nullptr;
              record.abortProc = nullptr;
          }},
         true},
        {{"no property, channel-port or direct callback tables", nullptr,
          [](FilterRecord& record) {
              record.propertyProcs = nullptr;
              record.channelPortProcs = nullptr;
              record.handleProcs = nullptr;
              record.bufferProcs = nullptr;
              record.displayPixels = nullptr;
          }},
         true},
        {{"16-bit coordinates only (older than 8.0)",
          [](HostSession& s, HostServices&) { s.setWithoutBigDocument(true); }, nullptr},
         true},
        {{"no Handle suite: the record's handle procedures",
          [](HostSession&, HostServices& h) { h.limits().refusedSuites = {kPSHandleSuite}; },
          nullptr},
         true},
        {{"handle sizes answered as 0",
          [](HostSession&, HostServices& h) { h.limits().handleSizeAnswersZero = true; }, nullptr},
         true},
        {{"a handle procedure table shorter than it needs",
          [](HostSession&, HostServices& h) { h.limits().refusedSuites = {kPSHandleSuite}; },
          [](FilterRecord& record) { record.handleProcs->numHandleProcs = 5; }},
         false},
        {{"no Handle or Buffer suite and no handle procedures: planes from the heap",
          [](HostSession&, HostServices& h) {
              h.limits().refusedSuites = {kPSHandleSuite, kPSBufferSuite};
          },
          withoutHandleProcedures},
         false},
        {{"no basic suite (older than 5.0): the dialog, from the defaults", withoutBasicSuite,
          nullptr, true},
         true},
        {{"no basic suite and no handle procedures: the dialog, nothing kept", withoutBasicSuite,
          withoutHandleProcedures, true},
         false},
        {{"16-bit coordinates, no basic suite, no handle procedures",
          [](HostSession& s, HostServices& h) {
              s.setWithoutBigDocument(true);
              withoutBasicSuite(s, h);
          },
          withoutHandleProcedures, true},
         false},
    };
    for (const Case& c : cases) {
        const std::string& name = c.shortfall.name;
        const Outcome outcome = run(c.shortfall);
        EXPECT_EQ(outcome.result, noErr) << name;
        EXPECT_EQ(outcome.dialogShown, c.shortfall.dialog) << name;
        EXPECT_EQ(outcome.document.pixels, complete.document.pixels) << name;
        EXPECT_EQ(outcome.dataWord != 0, c.keepsState) << name;
        EXPECT_EQ(outcome.parameters != nullptr, c.keepsState) << name;
        for (const std::string& problem : outcome.problems)
            ADD_FAILURE() << name << ": " << problem;
    }
}

// Hosts that call the module with what it never declared or with records it
// cannot walk: refused with the published codes before a pixel is read; state
// that cannot be ours is replaced by the defaults.
TEST_F(DegradedHost, HostileRecordsAreRefusedOrSetRight) {
    const auto mode = [](int16_t imageMode, int32_t depth, int16_t planes) {
        return [=](FilterRecord& record) {
            record.imageMode = imageMode;
            record.depth = depth;
            record.planes = planes;
        };
    };
    struct Case {
        Shortfall shortfall;
        int16_t result;
    };
    const std::vector<Case> cases = {
        {{"bitmap, 1 bit", nullptr, mode(plugInModeBitmap, 1, 1)}, filterBadMode},
        {{"indexed with 3 planes", nullptr, mode(plugInModeIndexedColor, 8, 3)}, filterBadMode},
        {{"multichannel", nullptr, mode(plugInModeMultichannel, 8, 3)}, filterBadMode},
        {{"RGB at 16 bits", nullptr, mode(plugInModeRGBColor, 16, 3)}, filterBadMode},
        {{"RGB 48 at 8 bits", nullptr, mode(plugInModeRGB48, 8, 3)}, filterBadMode},
        {{"a filter rectangle over the whole 32-bit range", nullptr,
          [](FilterRecord& record) {
              record.bigDocumentData->filterRect32 =
                  VRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
          }},
         filterBadParameters},
        {{"a filter rectangle beyond the picture", nullptr,
          [](FilterRecord& record) { record.bigDocumentData->filterRect32.right = 41; }},
         filterBadParameters},
    };
    for (const Case& c : cases) {
        const std::string& name = c.shortfall.name;
        const Outcome outcome = run(c.shortfall);
        EXPECT_EQ(outcome.result, c.result) << name;
        EXPECT_EQ(outcome.document.pixels, dustyRgb8(40, 30).pixels) << name;
        EXPECT_EQ(outcome.dataWord, 0) << name;
        for (const std::string& problem : outcome.problems)
            ADD_FAILURE() << name << ": " << problem;
    }

    const Outcome complete = run(Shortfall{"complete", nullptr, nullptr});
    const Outcome noDataWord =
        run(Shortfall{"no data word",
                      [](HostSession& s, HostServices&) { s.setWithoutDataWord(true); }, nullptr});
    EXPECT_EQ(noDataWord.result, noErr);
    EXPECT_EQ(noDataWord.document.pixels, complete.document.pixels);
    EXPECT_NE(noDataWord.parameters, nullptr);
    for (const std::string& problem : noDataWord.problems) ADD_FAILURE() << problem;

    // A parameter block of garbage of the right size: every flag byte 7.
    const Outcome garbage = run(Shortfall{
        "garbage parameters",
        [](HostSession& s, HostServices& h) {
            s.setParametersHandle(h.newHandle(sizeof(nelvo::FilterParameters)));
            h.record(s.parametersHandle())->bytes.assign(sizeof(nelvo::FilterParameters), 7);
        },
        nullptr});
    EXPECT_EQ(garbage.result, noErr);
    EXPECT_EQ(garbage.document.pixels, complete.document.pixels);
    for (const std::string& problem : garbage.problems) ADD_FAILURE() << problem;
}

// A host that keeps the data word in 32 bits hands back a handle it never
// gave. Only the host can tell; the module takes a new block once the host
// refuses the old one, and the run goes on.
TEST_F(DegradedHost, DataWordCutTo32BitsStartsAFreshBlock) {
    const Outcome complete = run(Shortfall{"complete", nullptr, nullptr});
    TempDir config;
    HostServices services;
    services.scripting().setRegistryPath(config / "registry.json");
    HostSession session(*module, services);
    for (int round = 0; round < 2; ++round) {
        session.giveDescriptor(Descriptor{}, plugInDialogSilent);
        session.beforeCall = [](FilterRecord& record) {
            record.outTileHeight = record.outTileWidth = 16;
        };
        Document document = dustyRgb8(40, 30);
        ASSERT_EQ(session.run(document), noErr) << round;
        EXPECT_EQ(document.pixels, complete.document.pixels) << round;
        const auto cut = static_cast<intptr_t>(static_cast<uint32_t>(session.dataWord()));
        ASSERT_NE(cut, session.dataWord()) << "a handle below 4 GiB shows nothing here";
        session.setDataWord(cut);
    }
    for (const std::string& problem : services.problems())
        EXPECT_NE(problem.find("a handle the host never gave"), std::string::npos) << problem;
}

}  // namespace

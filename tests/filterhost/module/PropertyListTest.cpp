// SPDX-License-Identifier: MIT
// Property lists as hosts walk them: the module's own by both stepping rules
// hosts use, and hand-made lists in both length styles, whole and damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PIProperties.h"
#include "module/PluginModule.h"
#include "module/PropertyList.h"

using namespace filterhost;

namespace {

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t get32(const std::vector<uint8_t>& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{bytes.at(at + i)} << (8 * i);
    return value;
}

struct Property {
    uint32_t key;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> pascal(const std::string& text) {
    std::vector<uint8_t> data(text.size() + 1);
    data[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), data.begin() + 1);
    return data;
}

std::vector<uint8_t> cString(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

std::vector<uint8_t> word(uint32_t value) {
    std::vector<uint8_t> data;
    put32(data, value);
    return data;
}

// A list as other modules' tools write it: `paddedLength` stores the length
// with the zeros up to 4, otherwise the length of the data alone.
std::vector<uint8_t> makeList(const std::vector<Property>& properties, bool paddedLength,
                              int32_t declaredCount) {
    std::vector<uint8_t> out{kPIPLReservedWord, 0};
    put32(out, kCurrentPiPLVersion);
    put32(out, static_cast<uint32_t>(declaredCount));
    for (const Property& p : properties) {
        const std::size_t padded = (p.data.size() + 3) / 4 * 4;
        put32(out, kPhotoshopSignature);
        put32(out, p.key);
        put32(out, 0);
        put32(out, static_cast<uint32_t>(paddedLength ? padded : p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
        out.resize(out.size() + padded - p.data.size(), 0);
    }
    return out;
}

const std::vector<Property> kFilter = {
    {PIKindProperty, word(kFilterModuleKind)}, {PINameProperty, pascal("Speckle...")},
    {PICategoryProperty, pascal("Tests")},     {PIWin64X86CodeProperty, cString("PluginMain")},
    {PIEnableInfoProperty, cString("true")},
};

TEST(PropertyList, ModuleListWalksByBothHostSteppingRules) {
    const auto module = PluginModule::load(NELVO_MODULE_PATH);
    const auto resource = *module->resource(kPIPropertiesResource, 16000);
    const std::vector<uint8_t> bytes(resource.begin(), resource.end());
    const std::vector<uint32_t> keys = {PIKindProperty,
                                        PINameProperty,
                                        PICategoryProperty,
                                        PIVersionProperty,
                                        PIWin64X86CodeProperty,
                                        PISupportedModesProperty,
                                        PIHasTerminologyProperty,
                                        PIEnableInfoProperty,
                                        PIFilterMaxSize32Property,
                                        PIFilterLayerSupportProperty,
                                        PIFilterCaseInfoProperty};
    ASSERT_EQ(get32(bytes, 6), keys.size());
    const std::function<std::size_t(uint32_t)> rules[] = {
        [](uint32_t length) { return 16 + std::size_t{length}; },
        [](uint32_t length) { return 16 + (std::size_t{length} + 3) / 4 * 4; },
    };
    for (const auto& step : rules) {
        std::size_t at = 10;
        for (uint32_t key : keys) {
            ASSERT_LE(at + 16, bytes.size());
            EXPECT_EQ(get32(bytes, at), kPhotoshopSignature) << at;
            EXPECT_EQ(get32(bytes, at + 4), key) << at;
            const uint32_t length = get32(bytes, at + 12);
            EXPECT_EQ(length % 4, 0u) << fourCCText(key);
            at += step(length);
        }
        EXPECT_EQ(at, bytes.size());
    }
    const PluginInfo info = parsePropertyList(resource);
    EXPECT_EQ(info.name, "Nelvo...");
    EXPECT_EQ(info.category, "Brenwick");
    EXPECT_EQ(info.filterCases.size(), 7u);
}

TEST(PropertyList, BothLengthStylesReadAndDamageIsRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* refusal;  // nullptr: read as the filter "Tests > Speckle..."
    };
    const int32_t count = static_cast<int32_t>(kFilter.size());
    std::vector<uint8_t> lastUnpadded = makeList(kFilter, false, count);
    lastUnpadded.resize(lastUnpadded.size() - 3);  // "true\0" then no zeros
    std::vector<uint8_t> cut = makeList(kFilter, true, count);
    cut.resize(60);
    std::vector<uint8_t> longLength = makeList(kFilter, true, count);
    longLength[longLength.size() - 8 - 4] = 200;  // the last length
    const std::vector<Case> cases = {
        {"padded lengths", makeList(kFilter, true, count), nullptr},
        {"unpadded lengths", makeList(kFilter, false, count), nullptr},
        {"last property without its padding", lastUnpadded, nullptr},
        {"cut in the middle of a property", cut, "truncated"},
        {"more properties declared than present", makeList(kFilter, true, count + 2),
         "declares 7 properties but ends after 5"},
        {"a length past the end", longLength, "claims 200 bytes"},
        {"only a header", std::vector<uint8_t>{1, 0, 0}, "truncated"},
    };
    for (const Case& c : cases) {
        try {
            const PluginInfo info = parsePropertyList(c.bytes);
            EXPECT_EQ(c.refusal, nullptr) << c.name << " was accepted";
            EXPECT_EQ(info.name, "Speckle...") << c.name;
            EXPECT_EQ(info.category, "Tests") << c.name;
            EXPECT_EQ(info.entryPoint, "PluginMain") << c.name;
            EXPECT_EQ(info.enableExpression, "true") << c.name;
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.refusal, nullptr) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

}  // namespace

/*
 * Checks the trigger and clock texts in both directions: settings are rendered into
 * caller-supplied buffers or strings, and typed text is parsed back into trigger words. In the
 * trigger words the rightmost place of the text is bit 0, and a set don't-care bit shows as X
 * whatever the pattern bit holds. The clock tests read the rate from the fixture's state, so each
 * sets clockRate before it asks for a text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

#include "model/analyzer_state.h"
#include "model/setting_texts.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

TEST(TriggerText, RendersLowBytesAsZeroOneAndX) {
    struct Case {
        std::uint16_t pattern, dontCare;
        const char* text;
    };
    // With pattern 0x0A and don't-care 0xF0 the upper four bits show X and the lower four show
    // 1010. The 0xFF0A case has the same low bytes and must give the same text, so the high bytes
    // have no say.
    for (const Case c : {Case{0xFF, 0xFF, "XXXX XXXX"}, Case{0x0A, 0xF0, "XXXX 1010"}, Case{0x80, 0x00, "1000 0000"},
                         Case{0xFF0A, 0xAAF0, "XXXX 1010"}, Case{0x00, 0x01, "0000 000X"}}) {
        std::array<char, TRIGGER_TEXT_SIZE> buffer;
        buffer.fill('#');
        EXPECT_STREQ(triggerText(c.pattern, c.dontCare, buffer), c.text);
    }
}

TEST(TriggerText, EdgesShowAsRAndFAndTheTextReadsBack) {
    struct Case {
        const char* text;
        TriggerSetting setting;
    };
    // An X sets its bit in both pattern and don't-care, while an edge clears the don't-care bit
    // and leaves the level after the edge in the pattern. "0101 FR10" thus gives pattern 0x56,
    // with F as 0 at bit 3 and R as 1 at bit 2.
    const Case cases[] = {
        {"XXXX XXXX", {0xFF, 0xFF, 0, 0}},
        {"XXXX X0XX", {0xFB, 0xFB, 0, 0}},
        {"XXXR XXXX", {0xFF, 0xEF, 0x10, 0}},
        {"XXXF XXXR", {0xEF, 0xEE, 0x01, 0x10}},
        {"0101 FR10", {0x56, 0x00, 0x04, 0x08}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseTriggerText(c.text), c.setting);
        std::array<char, TRIGGER_TEXT_SIZE> buffer{};
        EXPECT_STREQ(triggerText(c.setting.pattern, c.setting.dontCare, c.setting.rising, c.setting.falling, buffer), c.text);
    }
    EXPECT_EQ(parseTriggerText("xxxr xxxx"), parseTriggerText("XXXR XXXX"));
    // R and F only for channels 0..4; the shape of the menu's text only.
    for (const char* bad : {"RXXX XXXX", "XFXX XXXX", "XXXXXXXX", "XXXX XXXX ", "XXXX_XXXX", "XXXX XX2X", ""}) {
        EXPECT_FALSE(parseTriggerText(bad).has_value()) << bad;
    }
}

class ClockTextTest : public testing::FreshStateTest {
protected:
    // Returns a std::string because the buffer ends with this call.
    std::string text(std::int16_t code) {
        std::array<char, CLOCK_TEXT_SIZE> buffer{};
        return clockText(code, state().settings.clockRate, buffer);
    }
};

TEST_F(ClockTextTest, EveryCodeAtTheDefaultCount) {
    state().settings.clockRate = clockRateForDivisor(200);
    EXPECT_EQ(text(7), "  5.96 Khz  167.7 uSec");
    EXPECT_EQ(text(6), "  2.98 Khz  335.4 uSec");
    EXPECT_EQ(text(5), "  1.49 Khz  670.9 uSec");
    EXPECT_EQ(text(4), "  0.75 Khz  1341.7 uSec");
    EXPECT_EQ(text(3), "  0.37 Khz  2683.4 uSec");
}

// Code 7 divides 1192.5 kHz by the count, and each code below it halves the rate again. At count
// 65535 and code 3 the frequency rounds to 0.00, yet the period still needs six digits before the
// point.
TEST_F(ClockTextTest, WidestTextsOfTheCountRange) {
    state().settings.clockRate = clockRateForDivisor(1);
    EXPECT_EQ(text(7), " 1192.50 Khz    0.8 uSec");
    state().settings.clockRate = clockRateForDivisor(65535);
    EXPECT_EQ(text(3), "  0.00 Khz  879295.6 uSec");
    state().settings.clockRate = clockRateForDivisor(0xFFFF);
    EXPECT_EQ(text(7), "  0.02 Khz  54956.0 uSec");
}

TEST_F(ClockTextTest, ValuesNoCountGivesShowAFixedText) {
    const std::string unknown = "  ?.?? Khz    ?.? uSec";
    state().settings.clockRate = clockRateForDivisor(200);
    EXPECT_EQ(text(0), unknown);
    EXPECT_EQ(text(8), unknown);
    EXPECT_EQ(text(-1), unknown);
    // NaN fails every ordered comparison, so a range test written as two rejections would let it
    // through.
    for (float rate : {0.0f, -0.01f, 1e30f, 1e-30f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        state().settings.clockRate = rate;
        EXPECT_EQ(text(7), unknown) << rate;
    }
}

}  // namespace
}  // namespace zap

namespace zap {
namespace {

TEST(ChannelTriggerText, APlaceAChannelTheRightmostChannelZero) {
    struct Case {
        const char* given;
        int channels;
        const char* shown;  // null: refused
    };
    // Short input is filled with X on the left, and blanks are regrouped from the left on output:
    // nine channels show as "XXXX XXXX X". Nine places for eight channels are refused.
    const Case cases[] = {
        {"XXXX XXXR", 8, "XXXX XXXR"},
        {"XXXXXXXR", 8, "XXXX XXXR"},
        {"R", 8, "XXXX XXXR"},
        {"f01x", 16, "XXXX XXXX XXXX F01X"},
        {"RXXX XXXX XXXX XXXF", 16, "RXXX XXXX XXXX XXXF"},
        {"10R", 3, "10R"},
        {"X XXXX XXXX", 9, "XXXX XXXX X"},
        {"XXXX XXXXX", 8, nullptr},
        {"XXXX XX2X", 8, nullptr},
        {"", 8, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<TriggerSetting> parsed = parseChannelTriggerText(c.given, c.channels);
        EXPECT_EQ(parsed.has_value(), c.shown != nullptr) << c.given;
        if (parsed) {
            EXPECT_EQ(channelTriggerText(*parsed, c.channels), c.shown) << c.given;
        }
    }
    // The words the port's trigger is made of: R is the level after the edge.
    const TriggerSetting rising = *parseChannelTriggerText("XXXX XX1R", 8);
    EXPECT_EQ(rising.pattern & 0x03, 0x03);
    EXPECT_EQ(rising.dontCare & 0x03, 0x00);
    EXPECT_EQ(rising.rising, 0x01);
    EXPECT_EQ(rising.falling, 0x00);
}

}  // namespace
}  // namespace zap

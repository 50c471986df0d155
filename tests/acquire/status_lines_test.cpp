#include "acquire/status_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "model/setting_texts.h"

namespace zap {
namespace {

// The status byte that shows these channel levels (bit j for channel j),
// channel 4 inverted as the port reads it, bits 0-2 high.
constexpr std::uint8_t statusFor(unsigned levels) {
    return static_cast<std::uint8_t>((((levels & 0x1F) ^ 0x10) << 3) | 0x07);
}

TriggerBytes bytesFor(const char* text) {
    const auto setting = parseTriggerText(text);
    EXPECT_TRUE(setting.has_value()) << text;
    return triggerBytesFor(triggerConditionsFor(setting->pattern, setting->dontCare, setting->rising, setting->falling));
}

TEST(TriggerFiresTest, LevelsAndEdgesAgainstTheSampleBefore) {
    struct Case {
        const char* trigger;
        unsigned previous, current;  // channel levels
        bool fires;
    };
    constexpr Case cases[] = {
        {"XXXX XXXX", 0x00, 0x00, true},
        {"XXXX XXX1", 0x00, 0x01, true},
        {"XXXX XXX1", 0x01, 0x00, false},
        {"XXX0 XXXX", 0x10, 0x00, true},
        {"XXX0 XXXX", 0x00, 0x10, false},
        {"XXXX XXXR", 0x00, 0x01, true},
        {"XXXX XXXR", 0x01, 0x01, false},  // high, but no edge
        {"XXXX XXXR", 0x00, 0x00, false},
        {"XXXX XXXR", 0x01, 0x00, false},  // the other edge
        {"XXXX XXXF", 0x01, 0x00, true},
        {"XXXX XXXF", 0x00, 0x00, false},
        {"XXXX XXXF", 0x00, 0x01, false},
        {"XXXX XRXX", 0x1B, 0x1F, true},  // the other channels take no part
        {"XXXR XXXX", 0x00, 0x10, true},  // channel 4 reads inverted
        {"XXXR XXXX", 0x10, 0x00, false},
        {"XXXF XXXX", 0x10, 0x00, true},
        {"XXXF XXXX", 0x10, 0x10, false},
        // Levels and edges together: every condition must hold.
        {"XXX1 XR0F", 0x11, 0x14, true},
        {"XXX1 XR0F", 0x11, 0x04, false},  // channel 4 level
        {"XXX1 XR0F", 0x11, 0x16, false},  // channel 1 level
        {"XXX1 XR0F", 0x15, 0x14, false},  // channel 2 was high already
        {"XXX1 XR0F", 0x10, 0x14, false},  // channel 0 was low already
        {"XXXR XXXR", 0x00, 0x11, true},   // two edges at once
        {"XXXR XXXR", 0x01, 0x11, false},
        // Bits 5-7 of the menu's text take no part.
        {"010X XXXR", 0x00, 0x01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + " " + std::to_string(c.previous) + " -> " + std::to_string(c.current));
        EXPECT_EQ(triggerFires(bytesFor(c.trigger), statusFor(c.previous), statusFor(c.current)), c.fires);
    }
}

TEST(TriggerFiresTest, FirstSampleCannotFireAnEdgeButCanFireLevels) {
    for (const char* trigger : {"XXXX XXXR", "XXXX XXXF", "XXXF XXXX", "XXXR X01R", "XXX1 XR0F"}) {
        SCOPED_TRACE(trigger);
        const TriggerBytes bytes = bytesFor(trigger);
        for (int current = 0; current < 256; ++current)
            ASSERT_FALSE(triggerFires(bytes, noPreviousSampleFor(bytes), static_cast<std::uint8_t>(current))) << current;
    }
    for (const char* trigger : {"XXXX XXXX", "XXXX XXX1", "XXX0 X1X0"}) {
        SCOPED_TRACE(trigger);
        const TriggerBytes bytes = bytesFor(trigger);
        for (int current = 0; current < 256; ++current)
            ASSERT_EQ(triggerFires(bytes, noPreviousSampleFor(bytes), static_cast<std::uint8_t>(current)),
                      (current & bytes.mask) == bytes.value)
                << current;
    }
}

TEST(TriggerFiresTest, EdgeChannelsKeepTheLevelAfterTheEdgeInTheLevelBytes) {
    // What a reader that knows no edges makes of the words: R as 1, F as 0.
    EXPECT_EQ(bytesFor("XXXR XXXF").mask, triggerMaskByteFor(0x00EE));
    EXPECT_EQ(bytesFor("XXXR XXXF").value, triggerValueByteFor(0x0010, triggerMaskByteFor(0x00EE)));
}

}  // namespace
}  // namespace zap

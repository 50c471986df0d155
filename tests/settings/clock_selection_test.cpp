/*
 * Drives the clock selection screen with queued keys and checks its rows, the stored clock code
 * and the sample period computed from it. Keys must be queued before selectClock is called, and
 * the list has to end in one the screen accepts, since that is what makes it return.
 */
#include <gtest/gtest.h>

#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "settings/clock_selection.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

class ClockSelectionTest : public testing::FreshStateTest {
protected:
    // Divisor 200 with code 7 gives the 167.7 us period, the base for the expected figures below.
    ClockSelectionTest() {
        state().timerDivisor = 200;
        state().settings.clockRate = clockRateForDivisor(200);
        state().settings.clockSelect = 7;
        updateSamplePeriod(state().settings, state().capture);
    }
};

TEST_F(ClockSelectionTest, ListsTheFiveChoices) {
    console.key(KEY_F1);
    selectClock(state().settings, state().capture);
    EXPECT_EQ(textScreen().rowText(2), std::string(24, ' ') + "ZAP LOGIC ANALYZER CLOCK SELECTION");
    // Each step down the list doubles the period: 167.7, 335.4, 670.9 us and so on. The rate is
    // its inverse, 1 / 167.7 us = 5.96 kHz.
    const char* lines[] = {"F1 -   5.96 Khz  167.7 uSec", "F2 -   2.98 Khz  335.4 uSec", "F3 -   1.49 Khz  670.9 uSec",
                           "F4 -   0.75 Khz  1341.7 uSec", "F5 -   0.37 Khz  2683.4 uSec"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(textScreen().rowText(4 + i), std::string(24, ' ') + lines[i]);
}

TEST_F(ClockSelectionTest, FunctionKeysChooseByScanCode) {
    struct Case {
        KeyWord key;
        std::int16_t code;
        float period;
    };
    // In 0x3E34 the high byte is F4's scan code and the low byte the character '4'. It chooses
    // like F4, so the character is ignored.
    for (const Case c : {Case{KEY_F1, 7, 167.71489f}, Case{KEY_F2, 6, 335.42978f}, Case{KEY_F3, 5, 670.85956f},
                         Case{KEY_F4, 4, 1341.7191f}, Case{0x3E34, 4, 1341.7191f}, Case{KEY_F5, 3, 2683.4382f}}) {
        // Code and period are cleared first, so that the values checked can only come from this
        // key.
        state().settings.clockSelect = 0;
        state().capture.timeBase = TimeBase::ofTimerPeriod(0.0f);
        console.key(c.key);
        selectClock(state().settings, state().capture);
        EXPECT_EQ(state().settings.clockSelect, c.code) << std::hex << c.key;
        EXPECT_NEAR(state().capture.timeBase.timerPeriod(), c.period, 0.001);
    }
}

TEST_F(ClockSelectionTest, IgnoresEveryOtherKey) {
    // The plain F2 at the end is the one key accepted. An empty queue and code 6 together show
    // that the others were read and passed over.
    console.keys({functionKey(1, true), functionKey(1, false, true), functionKey(2, false, false, true), KEY_F6,
                  KEY_F10, KEY_ESC, KEY_ENTER, 0x3A00, 0x4000, 0xBB00, keyWordForChar('1'), KEY_F2});
    selectClock(state().settings, state().capture);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(state().settings.clockSelect, 6);
}

TEST_F(ClockSelectionTest, ChoosingTheCurrentCodeStillRecomputes) {
    // A calibration changed the rate without recomputing the period.
    state().settings.clockRate = clockRateForDivisor(100);
    console.key(KEY_F1);
    selectClock(state().settings, state().capture);
    // Divisor 100 doubles the rate, so code 7 now gives 167.71 / 2 = 83.857 us. The stored divisor
    // is not touched by the choice.
    EXPECT_NEAR(state().capture.timeBase.timerPeriod(), 83.857, 0.001);
    EXPECT_EQ(state().timerDivisor, 200);
}

}  // namespace
}  // namespace zap

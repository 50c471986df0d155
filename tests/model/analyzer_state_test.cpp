/*
 * Checks how a clock rate and a clock-select code become the timer period that updateSamplePeriod
 * leaves in the capture's time base. The period tests set both inputs in the fixture's state
 * before calling the update, then read timerPeriod(); the last test checks the divisor-to-rate
 * conversion alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/analyzer_state.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

using testing::FreshStateTest;

class SamplePeriodTest : public FreshStateTest {};

TEST_F(SamplePeriodTest, DefaultCountGivesThePeriodOfEveryClockCode) {
    state().settings.clockRate = clockRateForDivisor(200);
    EXPECT_EQ(state().settings.clockRate, 0.011925f);
    struct Case {
        std::int16_t code;
        float period;
    };
    // The reciprocal of 0.011925 is about 83.857. Code 7 doubles it to 167.715, and each lower
    // code doubles it again, up to 32 times for code 3.
    for (const Case c : {Case{7, 167.71489f}, Case{6, 335.42978f}, Case{5, 670.85956f}, Case{4, 1341.7191f},
                         Case{3, 2683.4382f}}) {
        state().settings.clockSelect = c.code;
        updateSamplePeriod(state().settings, state().capture);
        EXPECT_NEAR(state().capture.timeBase.timerPeriod(), c.period, 0.0005) << "code " << c.code;
        // The reciprocal is rounded to float before the exact power-of-two factor.
        EXPECT_EQ(state().capture.timeBase.timerPeriod(), static_cast<float>(1.0 / 0.011925f) * periodMultiplier(c.code));
    }
}

TEST_F(SamplePeriodTest, CodeWithoutFactorKeepsTheReciprocal) {
    state().settings.clockRate = clockRateForDivisor(200);
    state().settings.clockSelect = 9;
    updateSamplePeriod(state().settings, state().capture);
    EXPECT_EQ(state().capture.timeBase.timerPeriod(), static_cast<float>(1.0 / 0.011925f));
}

TEST_F(SamplePeriodTest, RatesWithoutPeriodLeaveItFinite) {
    state().settings.clockSelect = 7;
    // The smallest denormal is positive and finite, yet its reciprocal, about 7e44, exceeds the
    // float range, so checking the rate's sign is not enough.
    for (float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::denorm_min()}) {
        state().settings.clockRate = rate;
        updateSamplePeriod(state().settings, state().capture);
        EXPECT_TRUE(std::isfinite(state().capture.timeBase.timerPeriod())) << rate;
    }
}

TEST(ClockRate, CountZeroHasNoRate) {
    EXPECT_EQ(clockRateForDivisor(0), 0.0f);
    EXPECT_NEAR(clockRateForDivisor(65535), 0.0000364, 1e-7);
}

}  // namespace
}  // namespace zap

/*
 * Checks how a timer count is derived from the handler's measured cost, raised until deliveries
 * hold, reported and stored. The arithmetic, the hold search and the report text are tested with
 * made-up numbers. The last test runs a whole calibration from typed keys against a scripted port;
 * the measured count varies by machine, so screen, state and configuration file are compared with
 * each other. A reset and start-up must then read the same port and count back.
 */
#include "app/start_up.h"
#include "acquire/sampler_state.h"
#include "acquire/calibration.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/configuration_file.h"
#include "app/main_menu.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "support/scripted_port.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

TEST(CalibrationArithmeticTest, CostRoundsUpAndGetsTheMargin) {
    struct Case {
        double cost;
        std::uint16_t divisor;
    };
    // The cost is rounded up and 10 is added: 57.3 becomes 58, then 68. An excess of 0.00005 does
    // not round up, so 57.00005 still gives 67. A negative cost counts as zero: -1.5 gives 10, not
    // 9. At the top, 65526 + 10 = 65536, which is 0 in sixteen bits.
    constexpr Case cases[] = {
        {57.3, 68}, {57.0, 67}, {57.00005, 67}, {-1.5, 10}, {0.00005, 10}, {0.0, 10},
        {-1.9998, 10}, {0.5, 11}, {65525.5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(calibratedTimerDivisor(c.cost), c.divisor) << c.cost;
}

TEST(CalibrationArithmeticTest, CostFromThePassCounts) {
    // 65,536 counts a tick: one pass in half the time costs 1/65536 of a tick more.
    EXPECT_NEAR(invocationCostCounts(65536, 32768), 1.0, 1e-9);
    EXPECT_NEAR(invocationCostCounts(1'000'000, 1'000'000), 0.0, 1e-9);
    // The cost is the difference of the two times per pass: 65536 / 500,000 - 65536 / 1,000,000 =
    // 0.065536 counts.
    EXPECT_NEAR(invocationCostCounts(1'000'000, 500'000), 65536.0 * (1.0 / 500'000 - 1.0 / 1'000'000), 1e-9);
    // A second count of zero must give the same divisor as a count of one.
    EXPECT_EQ(calibratedTimerDivisor(invocationCostCounts(1000, 0)), calibratedTimerDivisor(invocationCostCounts(1000, 1)));
}

TEST(CalibrationHoldTest, RaisedByAQuarterAtLeastOneUntilItHoldsOrIsTheSlowest) {
    struct Case {
        std::uint16_t candidate;
        std::uint16_t holdsFrom;  // the first count at most 0.1 % late
        std::uint16_t chosen;
        std::vector<std::uint16_t> tried;
    };
    // A step is a whole-number quarter: 11 + 2 = 13, 13 + 3 = 16, 50 + 12 = 62. From 3750 the next
    // would be 4687, so it is cut to 4096, where the search ends even if that count does not hold.
    // A candidate of 0 is tried as 1.
    const std::vector<Case> cases = {
        {11, 0, 11, {11}},
        {11, 12, 13, {11, 13}},
        {11, 14, 16, {11, 13, 16}},
        {3, 6, 6, {3, 4, 5, 6}},  // +1 while a quarter is less than one
        {40, 51, 62, {40, 50, 62}},
        {3000, 0xFFFF, 4096, {3000, 3750, 4096}},
        {5000, 0xFFFF, 5000, {5000}},  // an arithmetic above the slowest stays
        {0, 0, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        std::vector<std::uint16_t> tried;
        // Replaces the timed measurement with shares on either side of the limit, and records the
        // order of the tries.
        const HeldCount held = holdingCount(c.candidate, [&](std::uint16_t count) {
            tried.push_back(count);
            return count >= c.holdsFrom ? 0.0005 : 0.0011;
        });
        EXPECT_EQ(held.count, c.chosen);
        EXPECT_EQ(tried, c.tried);
        // A search that ends without holding still returns the share of its last try, 0.0011.
        EXPECT_DOUBLE_EQ(held.lateShare, c.chosen >= c.holdsFrom ? 0.0005 : 0.0011);
    }
}

TEST(CalibrationHoldTest, ReportSaysWhatWasMeasuredAndChosen) {
    std::array<char, CALIBRATION_REPORT_TEXT_SIZE> text{};
    EXPECT_STREQ(calibrationReportText({0.0912, 11, {11, 0.0}}, text),
                 "HANDLER 0.09 COUNTS - FASTEST CLOCK 108.41 Khz (COUNT 11) - HELD WITH 0.00 % LATE");
    // The clock shown follows the held count, 26, not the arithmetic one, 11.
    EXPECT_STREQ(calibrationReportText({0.25, 11, {26, 0.00051}}, text),
                 "HANDLER 0.25 COUNTS - FASTEST CLOCK 45.87 Khz (COUNT 26) - HELD WITH 0.05 % LATE");
}

int calls = 0;
void sentinelHandler() { ++calls; }

class CalibrationTest : public testing::FreshStateTest {
protected:
    CalibrationTest() {
        startPc();
        useScriptedPort(std::array<std::uint8_t, 1>{0x5F});
        // Read before the sentinel goes in, or the destructor would put the sentinel back.
        saved_ = getVector(CALIBRATION_VECTOR);
        setVector(CALIBRATION_VECTOR, sentinelHandler);
    }
    ~CalibrationTest() override {
        setVector(CALIBRATION_VECTOR, saved_);
        useRealPorts();
    }
    testing::TempDir dir;

private:
    InterruptHandler saved_;
};

TEST_F(CalibrationTest, PortChoiceMeasurementAndConfigurationReadBackByStartUp) {
    struct Case {
        const char* typed;  // ignored keys, then the choice
        std::uint16_t port;
        char digit;  // echoed after the prompt
    };
    // The literal is split after \x1b because a hex escape would otherwise take in the 0 that
    // follows.
    for (const Case& c : {Case{"1", LPT1_STATUS_ADDRESS, '1'}, Case{"x3\x1b" "0 2", LPT2_STATUS_ADDRESS, '2'}}) {
        SCOPED_TRACE(c.typed);
        resetAnalyzerStateForTests();
        clearScreen();
        AnalyzerState& s = state();
        s.timerDivisor = 200;
        // The space answers the closing "press any key"; without it the script would run out
        // there.
        console.type(c.typed).key(keyWordForChar(' '));
        runCalibration();
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(textScreen().rowText(1), std::string("Select port LPT1 or LPT2 (1/2) :") + c.digit + " complete - press any key");
        std::array<char, CALIBRATION_REPORT_TEXT_SIZE> report{};
        // Wider than the screen, it is broken after its second " -".
        const std::string shown = textScreen().rowText(4).empty()
                                      ? textScreen().rowText(3)
                                      : textScreen().rowText(3) + " " + textScreen().rowText(4);
        EXPECT_EQ(shown,
                  std::string(calibrationReportText(lastCalibrationReport(), report)));
        EXPECT_EQ(lastCalibrationReport().held.count, s.timerDivisor);
        // The hold search only raises the count, so the arithmetic result is a lower bound.
        EXPECT_GE(s.timerDivisor, lastCalibrationReport().arithmeticCount);
        EXPECT_EQ(s.portAddress.load(), c.port);
        EXPECT_GE(s.timerDivisor, CALIBRATION_MARGIN);
        EXPECT_FLOAT_EQ(s.settings.clockRate, clockRateForDivisor(s.timerDivisor));
        EXPECT_EQ(getVector(CALIBRATION_VECTOR), &sentinelHandler);
        // Every invocation took the store-and-wrap path.
        EXPECT_EQ(samplerState().ringIndex.load(), 0);
        EXPECT_EQ(samplerState().ringWrapped.load(), 1);
        EXPECT_EQ(samplerState().ring[8191].load(), 0x5F);
        EXPECT_EQ(samplerState().capturing.load(), 1);
        EXPECT_EQ(samplerState().postTriggerCount.load(), 0xFFFE);
        EXPECT_EQ(dir.read(CONFIG_FILE_NAME), formatConfiguration(c.port, s.timerDivisor));

        // Copied first, because the reset clears the state that s refers to.
        const std::uint16_t measured = s.timerDivisor;
        resetAnalyzerStateForTests();
        startUp();
        EXPECT_EQ(state().portAddress.load(), c.port);
        EXPECT_EQ(state().timerDivisor, measured);
    }
    // The sentinel must not have run in either case: calibration puts its own handler in the
    // vector while it measures.
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zap

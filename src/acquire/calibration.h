#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <span>
#include <array>

#include "platform/console/key_bindings.h"

#include "platform/pc/regime_judge.h"

namespace zap {

// The port prompt takes characters: 1 or 2, and ? for these; nothing else
// leaves it.
enum class CalibrationKey { Lpt1, Lpt2, Help };
inline constexpr std::array<KeyBinding<CalibrationKey>, 3> CALIBRATION_KEYS{{
    {KeyMatch::Character, '1', CalibrationKey::Lpt1, "LPT1 (status register 0x379): measure, check, write ZOZUZADA.CFG"},
    {KeyMatch::Character, '2', CalibrationKey::Lpt2, "LPT2 (status register 0x279): measure, check, write ZOZUZADA.CFG"},
    {KeyMatch::Character, '?', CalibrationKey::Help, "these keys"},
}};

inline constexpr double TICK_SECONDS = 0.054956813417190775;
inline constexpr double TIMER_COUNT_SECONDS = 8.385744234800838e-07;
inline constexpr double COST_ROUNDING_ADDEND = 0.9999;
inline constexpr std::uint16_t CALIBRATION_MARGIN = 10;

// One invocation's cost in timer counts, from the passes of the plain loop
// and of the loop with an invocation per pass over one tick each.
double invocationCostCounts(std::uint32_t plainPasses, std::uint32_t handlerPasses);
// The cost rounded up, plus CALIBRATION_MARGIN, in 16 bits.
std::uint16_t calibratedTimerDivisor(double costCounts);

// The check after the arithmetic: the timer runs at a count this long, and
// a count holds when at most this share of its deliveries came late. The
// timer thread sleeps or spins at each count as it would in a capture (the
// share is its own judgement's HOLD_LATE_SHARE), so the count chosen is one
// that holds the way captures run.
inline constexpr double HOLD_CHECK_SECONDS = 0.5;
inline constexpr double HOLD_LATE_SHARE = RegimeJudge::HOLD_LATE_SHARE;
// The largest count at which the slowest clock (x16) still fits the timer.
inline constexpr std::uint16_t SLOWEST_CALIBRATED_COUNT = 4096;

// The next count to try after one that did not hold: a quarter more, at
// least one more, at most SLOWEST_CALIBRATED_COUNT.
constexpr std::uint16_t raisedCount(std::uint16_t count) {
    const std::uint32_t quarter = count / 4u;
    const std::uint32_t raised = count + (quarter > 0 ? quarter : 1u);
    return static_cast<std::uint16_t>(raised < SLOWEST_CALIBRATED_COUNT ? raised : SLOWEST_CALIBRATED_COUNT);
}

struct HeldCount {
    std::uint16_t count = 0;
    double lateShare = 0.0;  // what the check measured at count
};

// From the arithmetic's count on, raised until lateShareAt(count) is at
// most HOLD_LATE_SHARE or the count is SLOWEST_CALIBRATED_COUNT.
HeldCount holdingCount(std::uint16_t candidate, const std::function<double(std::uint16_t)>& lateShareAt);

// What the last F8 measured and chose, for its message and the benchmarks.
struct CalibrationReport {
    double handlerCostCounts = 0.0;
    std::uint16_t arithmeticCount = 0;
    HeldCount held;
};
CalibrationReport lastCalibrationReport();

// "HANDLER 0.09 COUNTS - FASTEST CLOCK 108.41 Khz (COUNT 11) - HELD WITH
// 0.00 % LATE"; returns the buffer.
inline constexpr std::size_t CALIBRATION_REPORT_TEXT_SIZE = 96;
char* calibrationReportText(const CalibrationReport& report, std::span<char, CALIBRATION_REPORT_TEXT_SIZE> buffer);

// Writes the state's input and timer count to ZOZUZADA.CFG and reports on
// the screen.
void writeConfiguration();

// F8: choose LPT1 or LPT2, measure, write the configuration.
void runCalibration();

}  // namespace zap

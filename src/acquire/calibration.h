#pragma once

#include <cstdint>

namespace zap {

inline constexpr double TICK_SECONDS = 0.054956813417190775;
inline constexpr double TIMER_COUNT_SECONDS = 8.385744234800838e-07;
inline constexpr double COST_ROUNDING_ADDEND = 0.9999;
inline constexpr std::uint16_t CALIBRATION_MARGIN = 10;

// One invocation's cost in timer counts, from the passes of the plain loop
// and of the loop with an invocation per pass over one tick each.
double invocationCostCounts(std::uint32_t plainPasses, std::uint32_t handlerPasses);
// The cost rounded up, plus CALIBRATION_MARGIN, in 16 bits.
std::uint16_t calibratedTimerDivisor(double costCounts);

// Writes the state's input and timer count to ZOZUZADA.CFG and reports on
// the screen.
void writeConfiguration();

// F8: choose LPT1 or LPT2, measure, write the configuration.
void runCalibration();

}  // namespace zap

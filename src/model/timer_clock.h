#pragma once

#include <cstdint>

namespace zap {

// The interval timer's clock as the menu offers it: a base count
// (timerDivisor) and five clock codes, 7 the fastest down to 3.
inline constexpr double TIMER_RATE_X2 = 2.385;

// Factor of the sample period for clock codes 7..3; 0 for codes that have none.
constexpr float periodMultiplier(int clockCode) {
    switch (clockCode) {
        case 7: return 2.0f;
        case 6: return 4.0f;
        case 5: return 8.0f;
        case 4: return 16.0f;
        case 3: return 32.0f;
        default: return 0.0f;
    }
}

constexpr bool isClockCode(int clockCode) { return clockCode >= 3 && clockCode <= 7; }

// clockRate from a timer count taken as unsigned; a count of 0 has no rate
// and gives 0, which every user of clockRate treats as "no rate".
float clockRateForDivisor(std::uint16_t timerDivisor);

// Microseconds between samples at this rate and clock code; 0 when the rate
// has no period (only a loaded data file can bring one).
float samplePeriodFor(float clockRate, int clockSelect);

}  // namespace zap

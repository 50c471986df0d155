/*
 * Turns a timer count into a rate and a rate into a sample period in microseconds, with 0 standing
 * for none in both.
 */
#include "model/timer_clock.h"

#include <cmath>

namespace zap {

float clockRateForDivisor(std::uint16_t timerDivisor) {
    if (timerDivisor == 0) return 0.0f;
    return static_cast<float>(TIMER_RATE_X2 / static_cast<double>(timerDivisor));
}

float samplePeriodFor(float clockRate, int clockSelect) {
    const double rate = clockRate;
    // Negated so that NaN fails too.
    if (!(rate > 0.0) || !std::isfinite(rate)) return 0.0f;
    float period = static_cast<float>(1.0 / rate);
    const float factor = periodMultiplier(clockSelect);
    // A code without a factor keeps 1/rate.
    if (factor != 0.0f) period = period * factor;
    return std::isfinite(period) ? period : 0.0f;
}

}  // namespace zap

#include "model/analyzer_state.h"

#include <cmath>

namespace zap {

namespace {
AnalyzerState theState;
}

AnalyzerState& analyzerState() { return theState; }

void resetAnalyzerStateForTests() {
    AnalyzerState& s = theState;
    s.portAddress = 0;
    s.timerDivisor = 0;
    s.channelCount = 0;
    s.clockSelect = 0;
    s.triggerPattern = 0;
    s.triggerDontCare = 0;
    s.triggerHoldClocks = 0;
    for (auto& byte : s.ring) byte.store(0, std::memory_order_relaxed);
    s.ringIndex = 0;
    s.ringWrapped = 0;
    s.capturing = 0;
    s.triggered = 0;
    s.triggerMaskByte = 0;
    s.triggerValueByte = 0;
    s.postTriggerCount = 0;
    s.samples.fill(0);
    s.firstIndex = 0;
    s.lastIndex = 0;
    s.clockRate = 0.0f;
    s.samplePeriod = 0.0f;
}

float clockRateForDivisor(std::uint16_t timerDivisor) {
    if (timerDivisor == 0) return 0.0f;
    return static_cast<float>(TIMER_RATE_X2 / static_cast<double>(timerDivisor));
}

void recomputeSamplePeriod() {
    AnalyzerState& s = theState;
    const double rate = s.clockRate;
    // Only a loaded data file can bring a rate without a period; keep the
    // period finite rather than divide by it.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        s.samplePeriod = 0.0f;
        return;
    }
    s.samplePeriod = static_cast<float>(1.0 / rate);
    const float factor = periodMultiplier(s.clockSelect);
    if (factor != 0.0f) s.samplePeriod = s.samplePeriod * factor;
    if (!std::isfinite(s.samplePeriod)) s.samplePeriod = 0.0f;
}

}  // namespace zap

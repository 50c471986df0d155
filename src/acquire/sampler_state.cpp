/*
 * Holds the single sampler record that captures, calibration and the interrupt handler reach
 * through samplerState, so captures and calibration have to take turns.
 */
#include "acquire/sampler_state.h"

namespace zap {

namespace {
SamplerState theSamplerState;
}

SamplerState& samplerState() { return theSamplerState; }

// Call it with no handler installed, since the fields are cleared one by one.
void resetSamplerStateForTests() {
    SamplerState& s = theSamplerState;
    for (auto& byte : s.ring) byte.store(0, std::memory_order_relaxed);
    s.ringIndex = 0;
    s.ringWrapped = 0;
    s.capturing = 0;
    s.triggered = 0;
    s.triggerMaskByte = 0;
    s.triggerValueByte = 0;
    s.postTriggerCount = 0;
    s.triggerEdgeMaskByte = 0;
    s.triggerEdgePreviousByte = 0;
    for (auto& mark : s.lateRing) mark.store(0, std::memory_order_relaxed);
    s.lateCountSeen = 0;
}

}  // namespace zap

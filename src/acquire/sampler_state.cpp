/*
 * Holds the one sampler record that the foreground and samplingHandler share, and loads a trigger
 * into it. Arming belongs before capturing is set, because the handler reads these fields at each
 * delivery until the trigger fires.
 */
#include "acquire/sampler_state.h"

namespace zap {

namespace {
SamplerState theSamplerState;
}

SamplerState& samplerState() { return theSamplerState; }

// Relaxed stores give no order by themselves; the later store to capturing is what publishes them
// to the handler.
void armTrigger(SamplerState& s, const TimedTriggerBytes& trigger) {
    s.triggerValueByte.store(trigger.conditions.value, std::memory_order_relaxed);
    s.triggerMaskByte.store(trigger.conditions.mask, std::memory_order_relaxed);
    s.triggerEdgeMaskByte.store(trigger.conditions.edgeMask, std::memory_order_relaxed);
    s.triggerEdgePreviousByte.store(trigger.conditions.edgePrevious, std::memory_order_relaxed);
    s.triggerHoldSamples.store(trigger.hold, std::memory_order_relaxed);
    s.pulseMaskByte.store(trigger.pulseMask, std::memory_order_relaxed);
    s.pulseLevelByte.store(trigger.pulseLevel, std::memory_order_relaxed);
    s.pulseLonger.store(trigger.pulseLonger ? 1 : 0, std::memory_order_relaxed);
    s.pulseWidth.store(trigger.pulseWidth, std::memory_order_relaxed);
    // Starts hold and pulse progress afresh, so a run half counted in the last capture cannot fire
    // this one early.
    const TriggerProgress start;
    s.triggerHeld.store(start.held, std::memory_order_relaxed);
    s.pulseRun.store(start.pulse, std::memory_order_relaxed);
}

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
    // Also resets the hold and pulse fields, which the lines above leave out.
    armTrigger(s, TimedTriggerBytes{});
    for (auto& mark : s.lateRing) mark.store(0, std::memory_order_relaxed);
    s.lateCountSeen = 0;
}

}  // namespace zap

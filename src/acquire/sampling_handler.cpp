/*
 * Runs once per timer delivery: reads the status port and, while capturing is set, stores the byte
 * in the ring, marks whether it came late and advances the trigger. Before the trigger it tests
 * each sample; afterwards it counts down postTriggerCount and clears capturing at zero, which is
 * the signal the foreground polls for. Progress between deliveries lives in SamplerState.
 */
#include "acquire/sampling_handler.h"

#include "acquire/sampler_state.h"
#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"

namespace zap {

namespace {

// The level trigger tests one sample against the one before; hold and
// pulse triggers carry their progress in the state between deliveries.
inline bool triggerFiresAt(SamplerState& s, std::uint8_t previous, std::uint8_t byte) {
    const TriggerBytes conditions{s.triggerMaskByte.load(std::memory_order_relaxed),
                                  s.triggerValueByte.load(std::memory_order_relaxed),
                                  s.triggerEdgeMaskByte.load(std::memory_order_relaxed),
                                  s.triggerEdgePreviousByte.load(std::memory_order_relaxed)};
    const std::uint32_t hold = s.triggerHoldSamples.load(std::memory_order_relaxed);
    const std::uint8_t pulseMask = s.pulseMaskByte.load(std::memory_order_relaxed);
    // A hold of 0 or 1 with no pulse mask needs a single sample, so the stored progress is neither
    // read nor written.
    if (hold <= 1 && pulseMask == 0) return triggerFires(conditions, previous, byte);
    const TimedTriggerBytes trigger{conditions,
                                    hold,
                                    pulseMask,
                                    s.pulseLevelByte.load(std::memory_order_relaxed),
                                    s.pulseLonger.load(std::memory_order_relaxed) != 0,
                                    s.pulseWidth.load(std::memory_order_relaxed)};
    // Worked on as a local copy and stored back below, so that the next delivery continues the
    // same hold or pulse run.
    TriggerProgress progress{s.triggerHeld.load(std::memory_order_relaxed), s.pulseRun.load(std::memory_order_relaxed)};
    const bool fires = timedTriggerFires(trigger, progress, previous, byte);
    s.triggerHeld.store(progress.held, std::memory_order_relaxed);
    s.pulseRun.store(progress.pulse, std::memory_order_relaxed);
    return fires;
}

}  // namespace

void samplingHandler() {
    SamplerState& s = samplerState();
    // Read ahead of the branches, so the moment of sampling does not shift with the work that
    // follows.
    const std::uint8_t byte = readStatusPort(analyzerState().portAddress.load(std::memory_order_relaxed));
    // Acquire pairs with the foreground's store of capturing, made after
    // every other field was set.
    if (s.capturing.load(std::memory_order_acquire) != 0) {
        std::uint16_t index = s.ringIndex.load(std::memory_order_relaxed);
        // At index 0 the mask turns -1 into 8191, the slot before the wrap.
        const std::uint8_t previous = s.ring[(index - 1u) & (RING_SIZE - 1)].load(std::memory_order_relaxed);
        s.ring[index & (RING_SIZE - 1)].store(byte, std::memory_order_relaxed);
        const std::uint32_t late = lateTimerDeliveries();
        // Any rise in the late count since the last store marks this byte: with 7 seen and 8 now
        // it stores 1, and if the count is still 8 next time, 0.
        s.lateRing[index & (RING_SIZE - 1)].store(late != s.lateCountSeen.load(std::memory_order_relaxed) ? 1 : 0,
                                                 std::memory_order_relaxed);
        s.lateCountSeen.store(late, std::memory_order_relaxed);
        ++index;
        // After slot 8191 the index returns to 0 and ringWrapped stays set, telling that older
        // samples are being overwritten.
        if (index == RING_SIZE) {
            s.ringWrapped.store(1, std::memory_order_relaxed);
            index = 0;
        }
        s.ringIndex.store(index, std::memory_order_relaxed);
        // The sample that fires the trigger is not counted: a postTriggerCount of 3 keeps three
        // further samples and then stops.
        if (s.triggered.load(std::memory_order_relaxed) != 0) {
            const auto left = static_cast<std::uint16_t>(s.postTriggerCount.load(std::memory_order_relaxed) - 1);
            s.postTriggerCount.store(left, std::memory_order_relaxed);
            // Release makes the ring stores above visible to a reader that sees the 0 with an
            // acquire load.
            if (left == 0) s.capturing.store(0, std::memory_order_release);
        } else if (triggerFiresAt(s, previous, byte)) {
            s.triggered.store(1, std::memory_order_relaxed);
            // A trigger at the newest place keeps no sample after it.
            if (s.postTriggerCount.load(std::memory_order_relaxed) == 0) s.capturing.store(0, std::memory_order_release);
        }
    }
    // Outside the capturing test, so an idle delivery is acknowledged too.
    endOfInterrupt();
}

}  // namespace zap

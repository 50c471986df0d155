/*
 * Makes one capture with the timer interrupt: it arms the shared sampler state, installs the
 * sampling handler, waits while polling the caller, and turns the ring into a capture. The
 * foreground and the handler meet only in the atomics of that state, where capturing is the gate:
 * set last when a run starts, and found 0 when the run is complete. Arming has to come before the
 * handler goes in, and collecting after it is out.
 */
#include "acquire/acquisition_engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "acquire/ring_unrolling.h"
#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "acquire/status_lines.h"
#include "platform/pc/interrupt_controller.h"
#include "platform/pc/pc.h"
#include "platform/pc/scoped_handler.h"

namespace zap {

namespace {

void armSampler(SamplerState& s, const TriggerBytes& trigger) {
    // A run stopped by a key, or a calibration, leaves it set: the handler
    // about to go in must store nothing until this run is armed.
    s.capturing.store(0, std::memory_order_release);
    s.triggerValueByte.store(trigger.value, std::memory_order_relaxed);
    s.triggerMaskByte.store(trigger.mask, std::memory_order_relaxed);
    s.triggerEdgeMaskByte.store(trigger.edgeMask, std::memory_order_relaxed);
    s.triggerEdgePreviousByte.store(trigger.edgePrevious, std::memory_order_relaxed);
    s.triggered.store(0, std::memory_order_relaxed);
    s.postTriggerCount.store(POST_TRIGGER_SAMPLES, std::memory_order_relaxed);
    s.ringIndex.store(0, std::memory_order_relaxed);
    s.ringWrapped.store(0, std::memory_order_relaxed);
    // The first sample reads this as the one before it.
    s.ring[RING_SIZE - 1].store(noPreviousSampleFor(trigger), std::memory_order_relaxed);
}

// The post-trigger counter runs down, so the samples taken are the full number less what is left.
// Before the trigger the figure stays 0.
AcquisitionProgress progressOf(const SamplerState& s, std::int64_t start) {
    AcquisitionProgress progress;
    progress.triggered = s.triggered.load(std::memory_order_relaxed) != 0;
    if (progress.triggered)
        progress.samplesAfterTrigger = POST_TRIGGER_SAMPLES - s.postTriggerCount.load(std::memory_order_relaxed);
    progress.waitedNanoseconds = monotonicNanoseconds() - start;
    return progress;
}

void collect(const SamplerState& s, Capture& capture) {
    std::array<std::uint8_t, RING_SIZE> ring{};
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = s.ring[i].load(std::memory_order_relaxed);
    const std::uint16_t ringIndex = s.ringIndex.load(std::memory_order_relaxed);
    const bool wrapped = s.ringWrapped.load(std::memory_order_relaxed) != 0;
    std::array<std::uint16_t, RING_SIZE> words{};
    unrollRing(ring, ringIndex, words);
    // The assignment below replaces the whole capture, so the time base is saved across it.
    const TimeBase timeBase = capture.timeBase;
    capture = statusLinesCapture(words, 0.0f, 0);
    capture.timeBase = timeBase;
    capture.firstIndex = firstIndexAfterCapture(ringIndex, wrapped);
    capture.lastIndex = LAST_INDEX_AFTER_CAPTURE;

    // Only the ring positions that survive into the samples count.
    const int start = 0x1FFF - (ringIndex & 0x1FFF);
    std::vector<SampleIndex> late;
    for (int i = 0; i < RING_SIZE; ++i) {
        // The slot at ringIndex lands on 8191 and the one after it on 0. With ringIndex 100, start
        // is 8091: slot 100 gives 8191, slot 101 wraps to 0, and slot 99 gives 8190.
        const int index = (i + start) & 0x1FFF;
        if (index >= capture.firstIndex && index <= capture.lastIndex &&
            s.lateRing[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) != 0)
            late.push_back(index);
    }
    // The loop walks slots, not time, so the indexes wrap partway: with ringIndex 100, slot 0
    // gives 8091 but slot 101 gives 0. Sorting puts the marks in sample order before they are
    // added.
    std::sort(late.begin(), late.end());
    for (const SampleIndex index : late) capture.late.add(index);
}

}  // namespace

AcquisitionEnd acquireSamples(const TriggerConditions& trigger, std::uint16_t timerCount, Capture& capture,
                              const AcquisitionPoll& poll) {
    SamplerState& s = samplerState();
    armSampler(s, triggerBytesFor(trigger));
    AcquisitionEnd end = AcquisitionEnd::Complete;
    {
        // Lives for this block alone: leaving it, by completion or by a stop, takes the handler
        // out before the ring is read.
        const ScopedHandler sampling(TIMER_VECTOR, samplingHandler, timerCount);
        // Takes the count of late deliveries as it stands, so those from before this run are not
        // charged to its first sample.
        s.lateCountSeen.store(lateTimerDeliveries(), std::memory_order_relaxed);
        const std::int64_t start = monotonicNanoseconds();
        {
            // Armed between deliveries: no invocation sees capturing change
            // between its port read and its store.
            const InterruptsDisabled disabled;
            s.capturing.store(1, std::memory_order_release);
        }
        for (;;) {
            // Looked at before the poll, so a finished run ends without asking the caller again.
            if (s.capturing.load(std::memory_order_acquire) == 0) break;
            if (!poll(progressOf(s, start))) {
                // A stop leaves capturing at 1, which is why armSampler clears it first. Whether
                // the trigger had fired decides which kind of stop is reported, and through that
                // noTrigger.
                end = s.triggered.load(std::memory_order_relaxed) != 0 ? AcquisitionEnd::StoppedAfterTrigger
                                                                       : AcquisitionEnd::StoppedBeforeTrigger;
                break;
            }
            std::this_thread::sleep_for(std::chrono::nanoseconds(ACQUISITION_POLL_PAUSE_NS));
        }
    }
    // The handler is gone: the ring is stable.
    collect(s, capture);
    capture.noTrigger = end == AcquisitionEnd::StoppedBeforeTrigger;
    return end;
}

}  // namespace zap

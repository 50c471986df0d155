#include "acquire/acquisition.h"

#include <chrono>
#include <thread>

#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "acquire/trigger.h"
#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "platform/pc/scoped_handler.h"
#include "model/setting_texts.h"

namespace zap {

namespace {

// The wait polls this often: the foreground must not take a core from the
// timer thread, and a key or the end of the capture is seen within it.
constexpr auto WAIT_POLL_PAUSE = std::chrono::microseconds(500);

void waitForCaptureOrKey(const SamplerState& s) {
    for (;;) {
        if (s.capturing.load(std::memory_order_acquire) == 0) return;
        if (keyReady()) {
            getChar();
            return;
        }
        std::this_thread::sleep_for(WAIT_POLL_PAUSE);
    }
}

}  // namespace

void unrollRing(std::span<const std::uint8_t, RING_SIZE> ring, std::uint16_t ringIndex,
                std::span<std::uint16_t, RING_SIZE> samples) {
    const int start = 0x1FFF - (ringIndex & 0x1FFF);
    for (int i = 0; i < RING_SIZE; ++i) {
        samples[static_cast<std::size_t>((i + start) & 0x1FFF)] = sampleWordFor(ring[static_cast<std::size_t>(i)]);
    }
}

void runAcquisition(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode) {
    AnalyzerState& state = analyzerState();
    Capture& capture = state.capture;
    SamplerState& s = samplerState();
    const std::uint32_t count = timerCountFor(state.timerDivisor, clockCode);
    if (count > LARGEST_TIMER_COUNT) {
        // The low 16 bits would program a faster rate than the screens show.
        clearScreen();
        printFormatted("\nTIMER COUNT %u TOO LARGE FOR THIS CLOCK - PRESS ANY KEY\n", static_cast<unsigned>(count));
        getChar();
        return;
    }

    clearScreen();
    // The timer runs from timerDivisor, so the rate figures must say so too,
    // whatever a data-file load or a calibration left in them.
    capture.clockRate = clockRateForDivisor(state.timerDivisor);
    updateSamplePeriod(capture);
    std::array<char, CLOCK_TEXT_SIZE> clock{};
    std::array<char, TRIGGER_TEXT_SIZE> trigger{};
    printFormatted("\nACQUIRING DATA with TRIGGER - %s  and CLOCK - %s\n", triggerText(pattern, dontCare, trigger),
                   clockText(clockCode, capture.clockRate, clock));

    const TriggerBytes triggerBytes = triggerBytesFor(triggerConditionsFor(pattern, dontCare));
    s.triggerValueByte.store(triggerBytes.value, std::memory_order_relaxed);
    s.triggerMaskByte.store(triggerBytes.mask, std::memory_order_relaxed);
    s.triggered.store(0, std::memory_order_relaxed);
    s.postTriggerCount.store(POST_TRIGGER_SAMPLES, std::memory_order_relaxed);
    s.ringIndex.store(0, std::memory_order_relaxed);
    s.ringWrapped.store(0, std::memory_order_relaxed);
    {
        const ScopedHandler sampling(TIMER_VECTOR, samplingHandler, static_cast<std::uint16_t>(count & 0xFFFF));
        s.capturing.store(1, std::memory_order_release);
        waitForCaptureOrKey(s);
        printFormatted("ACQUISITION COMPLETE LOADING DATA\n");
    }
    const std::uint32_t late = lateTimerDeliveries();

    // The handler is gone: the ring is stable.
    std::array<std::uint8_t, RING_SIZE> ring{};
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = s.ring[i].load(std::memory_order_relaxed);
    const std::uint16_t ringIndex = s.ringIndex.load(std::memory_order_relaxed);
    const bool wrapped = s.ringWrapped.load(std::memory_order_relaxed) != 0;
    capture.firstIndex = firstIndexAfterCapture(ringIndex, wrapped);
    capture.lastIndex = LAST_INDEX_AFTER_CAPTURE;
    unrollRing(ring, ringIndex, capture.samples);

    if (late != 0) {
        printFormatted("%u SAMPLES LATE - TIMES MAY BE OFF - PRESS ANY KEY\n", static_cast<unsigned>(late));
        getChar();
    }
}

}  // namespace zap

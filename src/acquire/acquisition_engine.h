#pragma once

#include <cstdint>
#include <functional>

#include "acquire/ring_unrolling.h"
#include "acquire/trigger.h"
#include "model/input_choice.h"
#include "model/capture.h"

namespace zap {

// Where a run stands while the foreground waits on it.
struct AcquisitionProgress {
    bool triggered = false;
    std::int64_t samplesAfterTrigger = 0;  // 0..samplesAfterTriggerWanted
    std::int64_t waitedNanoseconds = 0;
    std::int64_t samplesAfterTriggerWanted = POST_TRIGGER_SAMPLES;
    // The samples a stream has delivered so far (the timer path leaves it 0).
    std::int64_t samplesSeen = 0;
};

enum class AcquisitionEnd { Complete, StoppedBeforeTrigger, StoppedAfterTrigger };

// Called between the foreground's pauses; false stops the run.
using AcquisitionPoll = std::function<bool(const AcquisitionProgress&)>;

// The foreground pauses this long between polls, so it never takes a core
// from the timer thread.
inline constexpr std::int64_t ACQUISITION_POLL_PAUSE_NS = 500'000;

// What a run of the timer captures: its trigger's conditions, the samples
// they must hold for, a pulse-width trigger (widths in samples), and where
// the trigger sample lands among the 8192 (1..8190; TRIGGER_INDEX as the
// port has always had it).
struct TimerCaptureRequest {
    TriggerConditions conditions{};
    std::uint32_t holdSamples = 1;
    PulseSamples pulse{};
    SampleIndex triggerIndex = TRIGGER_INDEX;
};

// Where the trigger sample of the timer's capture lands for a pre-trigger
// share: TRIGGER_INDEX at the default share, as it always has, else that
// share of the 8192 samples (819 for 10 %, 7372 for 90 %), kept to the
// places a capture holds, 1..8190.
constexpr SampleIndex timerTriggerIndexFor(int percent) {
    if (percent == DEFAULT_PRETRIGGER_PERCENT) return TRIGGER_INDEX;
    const std::int64_t share = pretriggerSamples(RING_SIZE, percent < 0 ? 0 : percent > 100 ? 100 : percent);
    return share < 1 ? 1 : share > LAST_INDEX_AFTER_CAPTURE ? LAST_INDEX_AFTER_CAPTURE : share;
}

// The request F4 makes of the settings and the input's pre-trigger share;
// a pulse width given as a time becomes samples at the settings' clock.
TimerCaptureRequest timerCaptureRequestFor(const CaptureSettings& settings, int pretriggerPercent);

// One run: arms the sampler with this trigger, programs the timer with
// timerCount (0 meaning 65536) for as long as the run lasts, polls until the
// capture is complete or poll says stop, then collects the ring into
// capture's samples (as the port's 5 channels), firstIndex, lastIndex,
// noTrigger and late marks. Its time base is the caller's to set.
AcquisitionEnd acquireSamples(const TriggerConditions& trigger, std::uint16_t timerCount, Capture& capture,
                              const AcquisitionPoll& poll);
// The same with a hold, a pulse and a trigger place; the capture's clock 0
// is the trigger's place.
AcquisitionEnd acquireSamples(const TimerCaptureRequest& request, std::uint16_t timerCount, Capture& capture,
                              const AcquisitionPoll& poll);

}  // namespace zap

#pragma once

#include <cstdint>
#include <functional>

#include "acquire/trigger.h"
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

// One run: arms the sampler with this trigger, programs the timer with
// timerCount (0 meaning 65536) for as long as the run lasts, polls until the
// capture is complete or poll says stop, then collects the ring into
// capture's samples (as the port's 5 channels), firstIndex, lastIndex,
// noTrigger and late marks. Its time base is the caller's to set.
AcquisitionEnd acquireSamples(const TriggerConditions& trigger, std::uint16_t timerCount, Capture& capture,
                              const AcquisitionPoll& poll);

}  // namespace zap

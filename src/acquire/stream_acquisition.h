#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "acquire/acquisition_engine.h"
#include "acquire/stream_capture.h"
#include "acquire/stream_source.h"
#include "model/capture.h"

namespace zap {

enum class StreamEnd {
    Complete,
    StoppedBeforeTrigger,
    StoppedAfterTrigger,
    // The input ended the feed itself, short of the depth.
    InputEndedBeforeTrigger,
    InputEndedAfterTrigger,
    // Nothing was captured: the input did not start, or memory ran short.
    Failed,
};

struct StreamOutcome {
    StreamEnd end = StreamEnd::Failed;
    // What was captured (nothing when a stop came before the first
    // sample); for an input that ended early, its last sample is marked
    // late and the count of late samples is the samples missing.
    std::optional<Capture> capture;
    std::int64_t depth = 0;
    std::int64_t samplesMissing = 0;
    // The input's device went away under the run.
    bool inputGone = false;
    // Why it failed, or what the input's library said of an early end; raw.
    std::string problem;
};

// The foreground pauses this long between polls: the input's own thread
// takes the samples, so nothing is lost by waiting.
inline constexpr std::int64_t STREAM_POLL_PAUSE_NS = 10'000'000;

// One run from a stream: starts the source at the rate feeding a
// StreamCapture of the request, polls until the capture is complete, the
// source ends, or poll says stop, and then stops and waits for the source.
StreamOutcome acquireStream(StreamSource& source, std::uint64_t rate, const StreamCaptureRequest& request,
                            const AcquisitionPoll& poll);

}  // namespace zap

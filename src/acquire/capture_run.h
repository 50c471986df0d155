#pragma once

#include <optional>
#include <string>

#include "acquire/acquisition_engine.h"
#include "acquire/stream_capture.h"
#include "model/analyzer_state.h"

namespace zap {

// One capture from the state's input with the state's settings, as F4
// takes it but without a screen of its own: the port or simulator through
// the timer (the rate figure brought up to the timer count first, as F4
// does), a device through its stream. Repeat mode runs it again and again.
struct CaptureRun {
    // A whole capture: its trigger came and every sample after it.
    bool complete = false;
    // What was captured, whole or not; nothing when nothing came.
    std::optional<Capture> capture;
    // Why nothing could be captured, raw; empty when poll stopped the run.
    std::string problem;
};
CaptureRun takeCapture(AnalyzerState& state, const AcquisitionPoll& poll);

// The stream request F4 makes of the state for its input.
StreamCaptureRequest streamCaptureRequestFor(const InputChoice& input, const CaptureSettings& settings);

}  // namespace zap

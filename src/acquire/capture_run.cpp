/*
 * Takes one capture for the analyzer state, picking between the interval timer and a device stream
 * by the kind of the chosen input. Both paths return a CaptureRun, whose problem is filled when a
 * step refuses and whose capture may be present without being complete. Only the timer path writes
 * to the state.
 */
#include "acquire/capture_run.h"

#include <memory>

#include "acquire/acquisition.h"
#include "acquire/input_kinds.h"
#include "acquire/stream_acquisition.h"

namespace zap {

namespace {

CaptureRun takeTimerCapture(AnalyzerState& state, const AcquisitionPoll& poll) {
    CaptureRun run;
    CaptureSettings& settings = state.settings;
    const std::uint32_t count = timerCountFor(state.timerDivisor, settings.clockSelect);
    // Refused before clockRate is touched, so a count that is too large leaves the settings as
    // they were.
    if (count > LARGEST_TIMER_COUNT) {
        run.problem = "timer count " + std::to_string(count) + " too large for this clock";
        return run;
    }
    // Has to precede both the request and the time base below, since each is built from settings.
    settings.clockRate = clockRateForDivisor(state.timerDivisor);
    Capture capture;
    const AcquisitionEnd end = acquireSamples(timerCaptureRequestFor(settings, state.input.pretriggerPercent),
                                              static_cast<std::uint16_t>(count & 0xFFFF), capture, poll);
    capture.timeBase = TimeBase::ofTimer(settings.clockRate, settings.clockSelect);
    // The capture is handed over whatever the end was; complete alone tells a full one from one
    // cut short.
    run.complete = end == AcquisitionEnd::Complete;
    run.capture = std::move(capture);
    return run;
}

CaptureRun takeStreamCapture(const AnalyzerState& state, const AcquisitionPoll& poll) {
    CaptureRun run;
    const InputChoice& input = state.input;
    const InputKind* kind = inputKindFor(input.name);
    // A null source ends the run with whatever reason open wrote into run.problem.
    std::unique_ptr<StreamSource> source = kind != nullptr && kind->open != nullptr ? kind->open(input.name, run.problem) : nullptr;
    if (source == nullptr) return run;
    StreamOutcome outcome = acquireStream(*source, input.rateHz, streamCaptureRequestFor(input, state.settings), poll);
    source.reset();
    if (outcome.end == StreamEnd::Failed) {
        run.problem = outcome.problem;
        return run;
    }
    if (!outcome.capture) return run;
    Capture& capture = *outcome.capture;
    // Runs to the shorter of the two lists, and an empty name keeps the one the capture came with.
    for (std::size_t k = 0; k < capture.channelNames.size() && k < input.channelNames.size(); ++k)
        if (!input.channelNames[k].empty()) capture.channelNames[k] = input.channelNames[k];
    run.complete = outcome.end == StreamEnd::Complete;
    if (!run.complete && !outcome.problem.empty()) run.problem = outcome.problem;
    run.capture = std::move(outcome.capture);
    return run;
}

}  // namespace

StreamCaptureRequest streamCaptureRequestFor(const InputChoice& input, const CaptureSettings& settings) {
    StreamCaptureRequest request;
    request.depth = input.depthAtRate();
    request.pretriggerPercent = input.pretriggerPercent;
    request.trigger = triggerConditionsOf(settings);
    request.holdSamples = holdSamplesOf(settings);
    request.pulse = settings.pulse;
    return request;
}

CaptureRun takeCapture(AnalyzerState& state, const AcquisitionPoll& poll) {
    // A name no kind takes counts as not streaming and so goes to the timer.
    return streamsInput(state.input) ? takeStreamCapture(state, poll) : takeTimerCapture(state, poll);
}

}  // namespace zap

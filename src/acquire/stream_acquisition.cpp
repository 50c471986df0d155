/*
 * Runs one capture from a stream source, from start to a classified outcome. The source feeds a
 * local StreamCapture from its own thread while this thread polls and sleeps. Then the source is
 * stopped and joined, the capture finished, and the end sorted by who stopped the run and whether
 * the trigger had come.
 */
#include "acquire/stream_acquisition.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/pc/pc.h"

namespace zap {

namespace {

AcquisitionProgress progressOf(const StreamCaptureProgress& stream, std::int64_t waited) {
    AcquisitionProgress progress;
    progress.triggered = stream.triggered;
    progress.samplesAfterTrigger = stream.samplesAfterTrigger;
    progress.samplesAfterTriggerWanted = stream.samplesAfterTriggerWanted;
    progress.waitedNanoseconds = waited;
    progress.samplesSeen = stream.samplesSeen;
    return progress;
}

}  // namespace

StreamOutcome acquireStream(StreamSource& source, std::uint64_t rate, const StreamCaptureRequest& request,
                            const AcquisitionPoll& poll) {
    StreamOutcome outcome;
    StreamCapture capture(request);
    outcome.depth = capture.depth();
    // A trigger of all X fires at the pre-trigger share: the run needs the
    // depth and no more.
    const bool immediate = std::all_of(request.trigger.begin(), request.trigger.end(),
                                       [](TriggerCondition c) { return c == TriggerCondition::DontCare; });
    const auto limit = immediate ? static_cast<std::uint64_t>(capture.depth()) : 0;
    if (!source.start(rate, limit, capture, outcome.problem)) return outcome;
    // Taken after the start succeeded, so the time reported to poll leaves out the source's own
    // start.
    const std::int64_t start = monotonicNanoseconds();
    bool stoppedByPoll = false;
    while (!source.finished()) {
        if (!poll(progressOf(capture.progress(), monotonicNanoseconds() - start))) {
            stoppedByPoll = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(STREAM_POLL_PAUSE_NS));
    }
    // The join must come before finish(), which touches the block the feed's thread gathers, and
    // before the local capture goes out of scope.
    source.requestStop();
    source.join();
    const StreamSourceEnd sourceEnd = source.end();
    const bool triggered = capture.progress().triggered;

    outcome.capture = capture.finish(outcome.problem);
    if (!outcome.capture && stoppedByPoll && capture.progress().samplesSeen == 0) {
        // Stopped before the first block came: nothing to keep, and no failure.
        outcome.end = StreamEnd::StoppedBeforeTrigger;
        outcome.problem.clear();
        return outcome;
    }
    if (!outcome.capture) {
        // No samples at all: the input's own words say more than ours.
        if (!sourceEnd.problem.empty()) outcome.problem = sourceEnd.problem;
        outcome.inputGone = sourceEnd.gone;
        return outcome;
    }
    // finish() builds the time base from the rate in the stream's header; this fills in the
    // running rate where that gave none.
    if (!outcome.capture->timeBase.known()) outcome.capture->timeBase = TimeBase::ofRate(source.rate());
    // Tested first, so a stop that arrives after the last wanted sample still counts as complete.
    if (capture.complete()) {
        outcome.end = StreamEnd::Complete;
    } else if (stoppedByPoll || !sourceEnd.endedBySource) {
        outcome.end = triggered ? StreamEnd::StoppedAfterTrigger : StreamEnd::StoppedBeforeTrigger;
    } else {
        outcome.end = triggered ? StreamEnd::InputEndedAfterTrigger : StreamEnd::InputEndedBeforeTrigger;
        outcome.inputGone = sourceEnd.gone;
        outcome.problem = sourceEnd.problem;
        Capture& kept = *outcome.capture;
        // With a depth of 1000 and 800 samples kept, 200 are missing; without a trigger the figure
        // stays 0.
        outcome.samplesMissing = triggered ? outcome.depth - kept.sampleCount() : 0;
        // Where the feed broke off, as the timer path marks its late samples.
        kept.late.add(kept.lastIndex);
        // Set after add(), so this count stands; it is at least 1 because a sample was marked even
        // when none count as missing.
        kept.late.count = static_cast<std::uint64_t>(std::max<std::int64_t>(outcome.samplesMissing, 1));
    }
    return outcome;
}

}  // namespace zap

/*
 * Runs a capture from the text screen, either from the timer-driven sampler or from an input that
 * streams. Both ways print a heading and hand the engine a callback, which redraws the status line
 * and looks at the keyboard; returning false from it ends the run. Both read their settings from
 * the shared analyzer state and leave the result in its capture. The status line is cleared before
 * the outcome is told, and messages that want an answer wait for a key.
 */
#include "acquire/acquisition.h"

#include <algorithm>
#include <memory>

#include "acquire/acquisition_engine.h"
#include "acquire/capture_run.h"
#include "acquire/input_kinds.h"
#include "acquire/stream_acquisition.h"
#include "acquire/trigger.h"
#include "model/analyzer_state.h"
#include "model/input_state_file.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/pc/pc.h"
#include "platform/console/screen_text.h"
#include "model/setting_texts.h"

namespace zap {

namespace {

// The headings begin with a newline on a cleared screen, so they stand on row 2 and this is the
// row below.
constexpr int STATUS_ROW = 3;
// Often enough for at least four changes a second on a loaded machine.
constexpr std::int64_t STATUS_INTERVAL_NS = 200'000'000;

// Padding to 79 columns wipes what a longer text left behind: the triggered line is shorter than
// the waiting one it replaces.
void showStatus(const AcquisitionProgress& progress) {
    std::array<char, ACQUISITION_STATUS_SIZE> text{};
    moveCursor(1, STATUS_ROW);
    printFormatted("%-79s", acquisitionStatusText(progress, text));
}

// The cursor goes back to the start of the blanked row, so the next message is printed there.
void clearStatus() {
    moveCursor(1, STATUS_ROW);
    printFormatted("%79s", "");
    moveCursor(1, STATUS_ROW);
}

// A text from outside on the screen: escaped, and cut to what one line holds.
std::string screenLine(const std::string& text, std::size_t room) {
    // Escaping comes before the cut because it can make the text longer. With room 60, a longer
    // line keeps 57 characters and gets three dots. The room must be at least 3, or the
    // subtraction wraps round.
    std::string line = singleByteText(text);
    if (line.size() > room) line = line.substr(0, room - 3) + "...";
    return line;
}

// A key while the run waits: true when it stops the run. ? shows the
// keys, and the run goes on meanwhile.
bool stopsTheRun(int& stoppingKey) {
    const int c = getChar();
    // The table ends with an entry that matches any key, so a binding is found for whatever was
    // typed and the pointer needs no check.
    const KeyBinding<AcquisitionKey>* entry =
        findKeyBinding(ACQUISITION_KEYS, static_cast<KeyWord>(static_cast<unsigned char>(c)));
    if (entry->action == AcquisitionKey::Stop) {
        // The raw code is kept, since a 0 here tells waitForKeyAfter that a second code of the
        // same key is still to be read.
        stoppingKey = c;
        return true;
    }
    const std::vector<HelpLine> lines = keyHelpOf(ACQUISITION_KEYS);
    showKeyHelp("ACQUISITION", lines);
    return false;
}

// Waits for one fresh key press. After a stop by a function key, which arrives as 0 and then a
// code, it reads twice; after another key, or with -1 because no key stopped the run, it reads
// once.
void waitForKeyAfter(int stoppingKey) {
    // The rest of a function key that stopped the run is no answer.
    if (stoppingKey == 0) getChar();
    getChar();
}

}  // namespace

char* acquisitionStatusText(const AcquisitionProgress& progress, std::span<char, ACQUISITION_STATUS_SIZE> buffer) {
    if (progress.triggered)
        return formatText(buffer, "TRIGGERED - %4lld OF %lld SAMPLES", static_cast<long long>(progress.samplesAfterTrigger),
                          static_cast<long long>(progress.samplesAfterTriggerWanted));
    // Nanoseconds become seconds with one decimal: 1,500,000,000 is shown as 1.5.
    return formatText(buffer, "WAITING FOR TRIGGER %6.1f s - ANY KEY STOPS",
                      static_cast<double>(progress.waitedNanoseconds) / 1e9);
}

// A rate of 0 means the device sets its own, so words stand in for the figure. Text beyond 79
// characters is cut by snprintf.
std::string streamClockText(const InputChoice& input) {
    char text[80];
    std::snprintf(text, sizeof text, "%s  depth %s  pretrigger %d%%",
                  input.rateHz != 0 ? rateText(input.rateHz).c_str() : "device's rate",
                  depthText(input.depthSamples, input.depthMicroseconds).c_str(), input.pretriggerPercent);
    return text;
}

void runStreamAcquisition(const InputChoice& input) {
    AnalyzerState& state = analyzerState();
    const CaptureSettings& settings = state.settings;
    // Used for the heading's trigger text alone. An offer that names no channels counts as one,
    // and more than MAX_CHANNELS are cut to that.
    const int channels = std::clamp(static_cast<int>(input.offer.channelNames.size()), 1, MAX_CHANNELS);
    const TriggerSetting trigger{settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                 settings.triggerFalling};
    clearScreen();
    printFormatted("\nACQUIRING DATA with TRIGGER - %s  and CLOCK - %s\n", channelTriggerText(trigger, channels).c_str(),
                   input.rateHz != 0 ? rateText(input.rateHz).c_str() : "the device's rate");
    std::string problem;
    const InputKind* kind = inputKindFor(input.name);
    // An unknown input, or a kind that can not be opened, gives no source. An opener that fails
    // can leave its reason in problem, which becomes the outcome's below.
    std::unique_ptr<StreamSource> source = kind != nullptr && kind->open != nullptr ? kind->open(input.name, problem) : nullptr;
    StreamOutcome outcome;
    int stoppingKey = -1;
    if (source != nullptr) {
        moveCursor(1, STATUS_ROW);
        printFormatted("OPENING %s", screenLine(input.description, 60).c_str());
        const StreamCaptureRequest request = streamCaptureRequestFor(input, settings);
        // Starting at 0 makes the first poll draw the status over the opening line; later ones
        // draw it again once 200 ms have passed.
        std::int64_t nextStatus = 0;
        outcome = acquireStream(*source, input.rateHz, request, [&](const AcquisitionProgress& progress) {
            if (progress.waitedNanoseconds >= nextStatus) {
                showStatus(progress);
                nextStatus = progress.waitedNanoseconds + STATUS_INTERVAL_NS;
            }
            // True lets the run go on. keyReady is asked first, so getChar is reached only when a
            // key is there and the poll does not block on the keyboard.
            return !keyReady() || !stopsTheRun(stoppingKey);
        });
        // The source is let go before any message waits for a key, so the input is not held while
        // the user reads.
        source.reset();
    } else {
        outcome.problem = problem;
    }
    clearStatus();
    if (outcome.end == StreamEnd::Failed) {
        printFormatted("CAN NOT CAPTURE FROM %s:\n%s\nPRESS ANY KEY\n", screenLine(input.name, 55).c_str(),
                       screenLine(outcome.problem, 79).c_str());
        waitForKeyAfter(stoppingKey);
        return;
    }
    // As after a failure, the function returns before state.capture is touched, so the earlier
    // capture stays.
    if (!outcome.capture) {
        printFormatted("STOPPED BY KEY BEFORE THE FIRST SAMPLE CAME - PRESS ANY KEY\n");
        waitForKeyAfter(stoppingKey);
        return;
    }
    // Only the capture is moved out; the end, depth and problem of the outcome are still read
    // below.
    state.capture = std::move(*outcome.capture);
    // Names the user gave replace those that came with the capture, up to the shorter of the two
    // lists. An empty one leaves the captured name in place.
    if (!input.channelNames.empty()) {
        for (std::size_t k = 0; k < state.capture.channelNames.size() && k < input.channelNames.size(); ++k)
            if (!input.channelNames[k].empty()) state.capture.channelNames[k] = input.channelNames[k];
    }
    const Capture& capture = state.capture;
    const auto kept = static_cast<long long>(capture.sampleCount());
    const auto depth = static_cast<long long>(outcome.depth);
    const char* what = outcome.inputGone ? "DEVICE GONE" : "INPUT ENDED";
    printFormatted("ACQUISITION COMPLETE LOADING DATA\n");
    switch (outcome.end) {
        case StreamEnd::Complete: break;
        case StreamEnd::StoppedBeforeTrigger:
            printFormatted("STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY\n");
            waitForKeyAfter(stoppingKey);
            break;
        case StreamEnd::StoppedAfterTrigger:
            printFormatted("STOPPED BY KEY AFTER %lld OF %lld SAMPLES - PRESS ANY KEY\n", kept, depth);
            waitForKeyAfter(stoppingKey);
            break;
        case StreamEnd::InputEndedBeforeTrigger:
            printFormatted("%s BEFORE THE TRIGGER - %lld SAMPLES KEPT - PRESS ANY KEY\n", what, kept);
            if (!outcome.problem.empty()) printFormatted("%s\n", screenLine(outcome.problem, 79).c_str());
            // The input ended by itself here, so there is no rest of a stopping key to swallow.
            getChar();
            break;
        case StreamEnd::InputEndedAfterTrigger:
            printFormatted("%s AFTER %lld OF %lld SAMPLES - %lld MISSING - PRESS ANY KEY\n", what, kept, depth,
                           static_cast<long long>(outcome.samplesMissing));
            if (!outcome.problem.empty()) printFormatted("%s\n", screenLine(outcome.problem, 79).c_str());
            getChar();
            break;
        case StreamEnd::Failed: break;
    }
}

void runAcquisition(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode) {
    AnalyzerState& state = analyzerState();
    CaptureSettings& settings = state.settings;
    Capture& capture = state.capture;
    const std::uint32_t count = timerCountFor(state.timerDivisor, clockCode);
    // A divisor of 5000 at clock code 3 gives 5000 x 16 = 80000, of which the low 16 bits are only
    // 14464.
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
    settings.clockRate = clockRateForDivisor(state.timerDivisor);
    std::array<char, CLOCK_TEXT_SIZE> clock{};
    std::array<char, TRIGGER_TEXT_SIZE> triggerTextBuffer{};
    printFormatted("\nACQUIRING DATA with TRIGGER - %s  and CLOCK - %s\n",
                   triggerText(pattern, dontCare, settings.triggerRising, settings.triggerFalling, triggerTextBuffer),
                   clockText(clockCode, settings.clockRate, clock));

    std::int64_t nextStatus = 0;
    int stoppingKey = -1;
    const auto poll = [&](const AcquisitionProgress& progress) {
        if (progress.waitedNanoseconds >= nextStatus) {
            showStatus(progress);
            nextStatus = progress.waitedNanoseconds + STATUS_INTERVAL_NS;
        }
        return !keyReady() || !stopsTheRun(stoppingKey);
    };
    // The trigger and clock of this run go into a copy, so the state's own settings keep theirs;
    // the trigger edges come along from the state.
    CaptureSettings asked = settings;
    asked.triggerPattern = pattern;
    asked.triggerDontCare = dontCare;
    asked.clockSelect = clockCode;
    const TimerCaptureRequest request = timerCaptureRequestFor(asked, state.input.pretriggerPercent);
    // The largest count, 65536, becomes 0 in 16 bits, which the timer takes as 65536.
    const AcquisitionEnd end = acquireSamples(request, static_cast<std::uint16_t>(count & 0xFFFF), capture, poll);
    // Set after the run, because acquireSamples carries over the time base the capture had before.
    capture.timeBase = TimeBase::ofTimer(settings.clockRate, clockCode);
    clearStatus();
    printFormatted("ACQUISITION COMPLETE LOADING DATA\n");
    if (end == AcquisitionEnd::StoppedBeforeTrigger) {
        // The rest of a function key that stopped the run is no answer.
        if (stoppingKey == 0) getChar();
        printFormatted("STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY\n");
        getChar();
    }
    // Told whatever way the run ended, since samples kept from a stopped run can be late too.
    if (capture.late.count != 0) {
        printFormatted("%llu SAMPLES LATE - TIMES MAY BE OFF - PRESS ANY KEY\n",
                       static_cast<unsigned long long>(capture.late.count));
        getChar();
    }
}

}  // namespace zap

/*
 * Runs one or more acquisitions from the command line and writes what they capture to the outputs
 * asked for. The arguments are parsed and checked first, then the outputs, the input, the rate and
 * the decoders, so that a mistake shows before anything is armed. A device that streams and the
 * timer-driven port or simulator each have their own preparation, but both end in a takeOne
 * function handed to runCaptures, which repeats it, decodes where needed and writes the outputs.
 * SIGINT only sets a flag that the progress callbacks read, and the exit code travels back through
 * TakenCapture.
 */
#include "app/capture_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_engine.h"
#include "acquire/capture_run.h"
#include "acquire/input_kinds.h"
#include "acquire/stream_acquisition.h"
#include "app/start_up.h"
#include "app/writer_decoding.h"
#include "export/session_writer.h"
#include "export/staged_outputs.h"
#include "export/writer_registry.h"
#include "files/capture_formats.h"
#include "files/data_file_storage.h"
#include "model/analyzer_state.h"
#include "model/configuration_file.h"
#include "model/input_state_file.h"
#include "model/setting_texts.h"
#include "platform/fs/file_kind.h"
#include "platform/fs/same_file.h"
#include "platform/fs/stream_write.h"
#include "platform/console/terminal_safe_text.h"
#include "platform/pc/pc.h"
#include "settings/setting_prompt.h"
#include "settings/trigger_hold.h"

namespace zap {

namespace {

// F3's keys 1..5, fastest first.
constexpr std::int16_t clockCodeForChoice(int choice) { return static_cast<std::int16_t>(8 - choice); }

// A terminal line is redrawn in place five times a second; a log gets a new line each time, so it
// is written to only once a second.
constexpr std::int64_t TERMINAL_STATUS_INTERVAL_NS = 200'000'000;
// Bounds --repeat, and is also the number of tries when --until-annotation is given without
// --repeat.
constexpr int MOST_REPEATS = 1'000'000;
constexpr std::int64_t LOG_STATUS_INTERVAL_NS = 1'000'000'000;

// The one thing the signal handler touches. volatile sig_atomic_t is the type the language lets a
// handler write while the program reads it; the progress callbacks look at it and end the
// acquisition.
volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }

// SIGINT ends the wait instead of the program while it is installed.
class ScopedInterruptCatch {
public:
    // The flag is cleared before the handler goes in, so an interrupt noted earlier does not end
    // this run. No flags are set, SA_RESTART among them, so a blocking system call may return
    // early with EINTR when the signal comes.
    ScopedInterruptCatch() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &saved_);
    }
    // Puts back the handling that was there before, after which Ctrl-C acts on the program as it
    // did.
    ~ScopedInterruptCatch() { sigaction(SIGINT, &saved_, nullptr); }
    // A copy would restore the saved handler a second time, possibly while the other object still
    // counts on its own being installed.
    ScopedInterruptCatch(const ScopedInterruptCatch&) = delete;
    ScopedInterruptCatch& operator=(const ScopedInterruptCatch&) = delete;

private:
    struct sigaction saved_ {};
};

// One file to write, in the order given on the command line. A path of "-" names a stream instead
// of a file, so the folder check passes it by and a numbered --repeat refuses it.
struct Output {
    const WriterEntry* entry = nullptr;  // null: the data file
    std::string path;
};

// The command line as read. An empty optional means the option was not given, which has to stay
// apart from a given value: the defaults come later and differ between a device and the timer, and
// some options are refused for one of the two just for being there.
struct Arguments {
    std::optional<TriggerSetting> trigger;
    // As given, read once the input's channels are known.
    std::optional<std::string> triggerText;
    std::optional<int> clockChoice;
    std::optional<std::string> input;
    const InputKind* inputKind = nullptr;
    // A stream input's settings.
    std::optional<std::uint64_t> rate;
    // At most one of the two depths is set when parsing succeeds; giving both is a usage error.
    std::optional<std::int64_t> depthSamples;
    std::optional<std::int64_t> depthMicroseconds;
    std::optional<int> pretrigger;
    std::optional<int> hold;
    // As given, read once the input's channels are known.
    std::optional<std::string> pulseText;
    std::optional<int> repeat;
    std::optional<std::string> untilAnnotation;
    bool listInputs = false;
    std::optional<double> timeoutSeconds;
    std::vector<Output> outputs;
    WriterOptions writerOptions;
    // Kept beside the values in writerOptions so that, once all outputs are known, an option that
    // none of the asked writers takes can be refused.
    std::vector<WriterOptionMatch> ownOptions;  // writers' own options given, with their first writer
};

// Prints the complaint with the usage and returns the exit code, so a caller can report and leave
// in one return statement. The failure function below does the same for errors that are not about
// usage, without the usage text.
int usageError(const std::string& text) {
    std::fprintf(stderr, "zapla: %s\n%s", text.c_str(), captureCommandUsage());
    return CAPTURE_EXIT_USAGE;
}

std::string optionOf(const Output& output) { return output.entry != nullptr ? output.entry->option : "-o"; }

// channels is a count, so the highest channel named is one less: 5 channels give "0..4".
int pulseUsageError(const std::string& text, int channels) {
    return usageError("capture: --pulse takes CH:<WIDTH or CH:>WIDTH for channels 0.." + std::to_string(channels - 1) +
                      ", H or L before the < or >, the width in samples or a time (2us, 10ms), not '" + text + "'");
}

int failure(const std::string& text) {
    std::fprintf(stderr, "zapla: %s\n", text.c_str());
    return CAPTURE_EXIT_ERROR;
}

// A word of a trigger pattern given without quotes: up to four places.
bool isTriggerGroup(std::string_view word) {
    return !word.empty() && word.size() <= 4 && word.find_first_not_of("01XxRrFf") == std::string_view::npos;
}

// Exactly one character from 1 to 5, so an empty text, "0" and "12" are refused.
// clockCodeForChoice depends on this range: choice 1 becomes code 7 and choice 5 becomes code 3.
std::optional<int> parseClockChoice(std::string_view text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '5') return std::nullopt;
    return text[0] - '0';
}

// The whole text must be a number: "5s" stops strtod before the end and is refused, as are
// infinity, NaN, zero and negative values. The upper bound of 1e6 seconds keeps the later
// conversion to nanoseconds, at most 1e15, well inside 64 bits.
std::optional<double> parseSeconds(const char* text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 1e6)
        return std::nullopt;
    return value;
}

void printHelp() {
    std::printf("%s\n"
                "One acquisition as F4 runs it, without the screens. Progress goes to stderr.\n"
                "  --trigger PATTERN  the trigger as the menu shows it, e.g. \"XXXX X0XX\": 0, 1, X, and R or F\n"
                "                     (rising, falling) for channels 0..4; for a device one place a channel,\n"
                "                     the rightmost channel 0, R and F on any, places not given X\n"
                "  --clock 1..5       the clock as F3 offers it, 1 the fastest (the port and simulator)\n"
                "  --input SOURCE     simulator, lpt1, lpt2, a parport device such as /dev/parport0, or\n"
                "                     sigrok:DRIVER[:KEY=VALUE...], a device libsigrok drives with its scan\n"
                "                     options and settings, e.g. sigrok:demo:pattern=graycode\n"
                "                     (default: the port of ZOZUZADA.CFG, as the menu opens it)\n"
                "  --rate RATE        a device's sample rate, e.g. 1m, 24MHz, 500k (default: the device's)\n"
                "  --samples COUNT    a device's capture depth, e.g. 200000 or 1M (default 1M)\n"
                "  --time TIME        the depth as a time at the rate instead, e.g. 100ms, 2s, 500us\n"
                "  --pretrigger PCT   the share of the capture before the trigger, 0..100 (default 50; the\n"
                "                     port's and simulator's default puts the trigger at 4094 of 8192)\n"
                "  --hold N           the trigger's conditions must hold for N samples in a row (default 1)\n"
                "  --pulse CH:<WIDTH  fire at the end of a pulse on channel CH shorter (<) or longer (>) than\n"
                "                     WIDTH, a count of samples or a time (2us, 10ms); H or L before the < or >\n"
                "                     for a high (default) or low pulse, e.g. 1:L>10ms; F1's places must hold there\n"
                "  --repeat N         N captures one after another, each output numbered (cap-001.sr, ...)\n"
                "  --until-annotation TEXT\n"
                "                     capture again until the --decode annotations hold TEXT (as A finds it),\n"
                "                     at most --repeat N times; only that capture is written\n"
                "  --list-inputs      print every input found, one a line: NAME, channels, description,\n"
                "                     state; NAME is what --input takes\n"
                "  --timeout SECONDS  give up when no trigger came by then\n"
                "  -o FILE            the capture as a data file, or a sigrok session for a name in .sr\n",
                captureCommandUsage());
    // Lays a row out like the fixed text above, with the option and its value's kind padded to 18
    // characters. A flag has no kind and is printed by its name alone.
    const auto line = [](const char* option, const char* kind, const char* help) {
        const std::string name = kind != nullptr ? std::string(option) + " " + kind : option;
        std::printf("  %-18s %s\n", name.c_str(), help);
    };
    // The writers' options are compared by address with this list, so an option is printed only
    // under the writer whose own entry is in it. An option shared by several writers is thereby
    // not repeated.
    const std::vector<const WriterOption*> distinct = distinctWriterOptions();
    for (const WriterEntry& writer : exportWriters()) {
        line(writer.option, writer.fileKind, writer.help);
        for (const WriterOption& own : writer.options)
            if (std::find(distinct.begin(), distinct.end(), &own) != distinct.end()) line(own.option, own.valueKind, own.help);
    }
    std::printf("Exit status: 0 captured, 1 error (a device that ended short of the depth too: what came is\n"
                "written, marked where it broke off), 2 usage error, 3 no trigger (timeout or SIGINT), nothing\n"
                "written, or no capture held the --until-annotation text.\n");
}

// Returns the exit code of a usage error, or nothing when args is complete.
std::optional<int> parseArguments(int argc, char** argv, Arguments& args) {
    // The options met so far, compared by spelling. Two different options that set the same thing,
    // as --samples and --time do, pass here and are caught after the loop.
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return finishStandardOutput("zapla") == 0 ? CAPTURE_EXIT_OK : CAPTURE_EXIT_ERROR;
        }
        const WriterEntry* writer = findExportWriter(arg);
        const WriterOptionMatch own = findWriterOption(arg);
        // An argument must be listed here and also have a branch below. One that is listed but has
        // no branch would fall into the last else and be taken as -o.
        const bool known = writer != nullptr || own.option != nullptr || arg == "--trigger" || arg == "--clock" ||
                           arg == "--input" || arg == "--timeout" || arg == "-o" || arg == "--rate" ||
                           arg == "--samples" || arg == "--time" || arg == "--pretrigger" || arg == "--list-inputs" ||
                           arg == "--hold" || arg == "--pulse" || arg == "--repeat" || arg == "--until-annotation";
        if (!known) return usageError("capture: unknown argument '" + std::string(arg) + "'");
        for (const std::string& s : seen)
            if (s == arg) return usageError("capture: " + std::string(arg) + " given twice");
        seen.emplace_back(arg);
        if (arg == "--list-inputs") {
            args.listInputs = true;
            continue;
        }
        // Only a writer's own option can be a flag, marked by a null valueKind; --list-inputs has
        // already left the loop. A flag hands a null value to its apply function.
        const bool takesValue = own.option == nullptr || own.option->valueKind != nullptr;
        if (takesValue && i + 1 >= argc) return usageError("capture: " + std::string(arg) + " needs a value");
        // The next word is the value whatever it looks like, so "-" can be given as an output and
        // "-5" reaches the range checks instead of being called an unknown argument.
        const char* value = takesValue ? argv[++i] : nullptr;
        if (writer != nullptr) {
            args.outputs.push_back({writer, value});
        } else if (own.option != nullptr) {
            const char* complaint = "";
            if (!own.option->apply(args.writerOptions, value, complaint)) {
                // The complaint is a printf pattern with a place for the value. A text longer than
                // 199 characters is cut to fit.
                char text[200];
                std::snprintf(text, sizeof text, complaint, value);
                return usageError(std::string("capture: ") + text);
            }
            args.ownOptions.push_back(own);
        } else if (arg == "--trigger") {
            // A pattern typed without quotes comes as its groups: "XXXX" "XXXR".
            std::string text = value;
            while (i + 1 < argc && isTriggerGroup(argv[i + 1])) text += std::string(" ") + argv[++i];
            // Only stored for now: how many places the pattern may have depends on the input, and
            // --input may come later on the line.
            args.triggerText = text;
        } else if (arg == "--rate") {
            args.rate = parseRateText(value);
            // parseRateText gives 0 for a text it cannot read, so a rate that was given is above 0
            // from here on. A rate of 0 later in the run can therefore only be the device's own.
            if (*args.rate == 0) return usageError(std::string("capture: --rate takes a rate such as 1m, 24MHz or 500k, not '") + value + "'");
        } else if (arg == "--samples" || arg == "--time") {
            std::int64_t samples = 0, microseconds = 0;
            const bool parsed = parseDepthText(value, samples, microseconds);
            // The parser reads counts and times alike, and the option must match what came out.
            // "--samples 100ms" gives microseconds other than 0 and is refused; "--time 1M" gives
            // 0 microseconds and is refused too.
            if (!parsed || (arg == "--samples") != (microseconds == 0))
                return usageError("capture: " + std::string(arg) +
                                  (arg == "--samples" ? " takes a count such as 200000 or 1M, not '"
                                                      : " takes a time such as 100ms, 2s or 500us, not '") +
                                  value + "'");
            if (arg == "--samples") args.depthSamples = samples;
            else args.depthMicroseconds = microseconds;
        } else if (arg == "--pretrigger") {
            char* end = nullptr;
            // strtol reports an overflow only through errno and does not clear it on success, so a
            // value left from an earlier call would make a good number look bad.
            errno = 0;
            const long percent = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || errno != 0 || percent < 0 || percent > 100)
                return usageError(std::string("capture: --pretrigger takes a percentage 0..100, not '") + value + "'");
            args.pretrigger = static_cast<int>(percent);
        } else if (arg == "--hold" || arg == "--repeat") {
            // The hold is later stored in 16 signed bits, so LONGEST_TRIGGER_HOLD has to stay at
            // or below 32767.
            const int most = arg == "--hold" ? LONGEST_TRIGGER_HOLD : MOST_REPEATS;
            const std::optional<int> count = wholeNumberIn(value, 1, most);
            if (!count)
                return usageError("capture: " + std::string(arg) + " takes a count 1.." + std::to_string(most) + ", not '" +
                                  value + "'");
            (arg == "--hold" ? args.hold : args.repeat) = count;
        } else if (arg == "--pulse") {
            args.pulseText = value;
        } else if (arg == "--until-annotation") {
            if (*value == '\0') return usageError("capture: --until-annotation takes a text");
            args.untilAnnotation = value;
        } else if (arg == "--clock") {
            args.clockChoice = parseClockChoice(value);
            if (!args.clockChoice) return usageError(std::string("capture: --clock takes 1..5, not '") + value + "'");
        } else if (arg == "--input") {
            // The kind found here decides which of the two capture paths runs; its streams flag is
            // tested after the loop and again in runCaptureCommand.
            args.inputKind = inputKindFor(value);
            if (args.inputKind == nullptr)
                return usageError(std::string("capture: --input takes simulator, lpt1, lpt2, a device path or "
                                              "sigrok:DRIVER[:KEY=VALUE...], not '") + value + "'");
            args.input = value;
        } else if (arg == "--timeout") {
            args.timeoutSeconds = parseSeconds(value);
            if (!args.timeoutSeconds)
                return usageError(std::string("capture: --timeout takes seconds above 0, not '") + value + "'");
        } else {
            args.outputs.push_back({nullptr, value});
        }
    }
    // What concerns more than one option is checked only after the loop, because options may come
    // in any order.
    if (args.depthSamples && args.depthMicroseconds) return usageError("capture: --samples and --time are one depth: give one");
    // Without --input the kind is null, which counts as the timer's path: the configured port
    // takes neither --rate nor a depth.
    const bool streams = args.inputKind != nullptr && args.inputKind->streams;
    if (streams && args.clockChoice) return usageError("capture: --clock is the timer's; a device takes --rate");
    if (!streams) {
        for (const auto& [given, option] : {std::pair{args.rate.has_value(), "--rate"}, std::pair{args.depthSamples.has_value(), "--samples"},
                                            std::pair{args.depthMicroseconds.has_value(), "--time"}})
            if (given) return usageError(std::string("capture: ") + option + " goes with a device (--input sigrok:DRIVER)");
        // The timer path has a fixed set of channels, so its pattern can be read now. For a device
        // the text waits until runStreamCapture has looked the device up and knows its channels.
        if (args.triggerText) {
            args.trigger = parseTriggerText(*args.triggerText);
            if (!args.trigger)
                return usageError("capture: --trigger takes eight places of 0, 1 and X as \"XXXX X0XX\""
                                  " (R or F in channels 0..4), not '" + *args.triggerText + "'");
        }
        // Only checks the text and drops the result. runCaptureCommand parses it again with the
        // same channel count and uses the answer without a test, so this check must stay ahead of
        // it.
        if (args.pulseText && !parsePulseTrigger(*args.pulseText, CHANNEL_COUNT)) return pulseUsageError(*args.pulseText, CHANNEL_COUNT);
    }
    if (args.untilAnnotation && args.writerOptions.decoderSetting.empty())
        return usageError("capture: --until-annotation looks in the annotations of --decode: give --decode");
    // Numbered files cannot go to one stream. With --until-annotation a single capture is written
    // under the plain name, so "-" is allowed there even with --repeat.
    if (args.repeat && !args.untilAnnotation)
        for (const Output& output : args.outputs)
            if (output.path == "-") return usageError("capture: --repeat numbers its files: " + optionOf(output) + " - is one stream");
    std::vector<const WriterEntry*> asked;
    for (const Output& output : args.outputs)
        if (output.entry != nullptr) asked.push_back(output.entry);
    // --until-annotation reads the decode itself: --decode needs no writer
    // that takes it then.
    std::vector<WriterOptionMatch> given = args.ownOptions;
    const bool decodeWritten =
        std::any_of(asked.begin(), asked.end(), [](const WriterEntry* writer) { return writerTakesOption(*writer, "--decode"); });
    // The option is taken out of the copy only, so that the writer check below does not call it
    // unused. The decoder setting itself stays in writerOptions, where runCaptures reads it.
    if (args.untilAnnotation && !decodeWritten)
        std::erase_if(given, [](const WriterOptionMatch& own) { return std::string_view(own.option->option) == "--decode"; });
    if (const std::string problem = writerOptionsProblem(given, asked); !problem.empty())
        return usageError("capture: " + problem);
    return std::nullopt;
}

// The input the command line names, else the configuration's address as
// the menu would open it. Returns the error line when it cannot be had.
std::optional<std::string> chooseInput(const std::optional<std::string>& input, std::uint16_t& address) {
    // address comes in holding the configuration's port and is used as it is when no input is
    // named.
    if (!input) {
        selectStatusPort(address);
        return std::nullopt;
    }
    if (*input == "lpt1" || *input == "lpt2") {
        address = *input == "lpt1" ? LPT1_STATUS_ADDRESS : LPT2_STATUS_ADDRESS;
        selectStatusPort(address);
        // A port named on the command line is that port: the simulator the
        // menu falls back to is never taken in its place unasked.
        const std::string described = describeInput(address);
        // The outcome is read from the wording of describeInput: a text that does not start with
        // "input: LPT" means the port was not had. "input: simulator - no access" on lpt1 becomes
        // "lpt1: no access (--input simulator takes the simulator)". A change of that wording has
        // to be made here too, or a working port would be refused.
        if (described.rfind("input: LPT", 0) != 0) {
            const std::string prefix = "input: simulator - ";
            const std::string why = described.rfind(prefix, 0) == 0 ? described.substr(prefix.size()) : "no such port on this machine";
            return *input + ": " + why + " (--input simulator takes the simulator)";
        }
    } else if (*input == "simulator") {
        // The source stays in place after this function returns; runCaptureCommand takes it back
        // once the captures are done.
        overrideStatusSource(simulatorStatusSource());
    } else {
        int error = 0;
        std::unique_ptr<StatusSource> source = parportStatusSource(*input, error);
        // error holds an errno value here, which strerror turns into the reason shown.
        if (source == nullptr) return *input + ": " + std::strerror(error);
        overrideStatusSource(std::move(source));
    }
    return std::nullopt;
}

// ", held 3 samples, pulse 1:H<2us" for what is set.
std::string triggerExtrasText(const CaptureSettings& settings) {
    // Each part brings its own leading comma, so the text can follow the trigger directly, and a
    // plain trigger adds nothing. A hold of 1 is the ordinary case and is not mentioned.
    std::string text;
    if (holdSamplesOf(settings) > 1) text += ", held " + std::to_string(holdSamplesOf(settings)) + " samples";
    if (settings.pulse.used()) text += ", pulse " + pulseTriggerText(settings.pulse);
    return text;
}

// Shows the acquisition's progress on stderr, as one line redrawn in place on a terminal and as
// separate lines elsewhere. Each capture gets a new object, since the time it goes by starts again
// with each acquisition.
class StatusLine {
public:
    StatusLine() : terminal_(isatty(STDERR_FILENO) == 1) {}
    void show(const AcquisitionProgress& progress) {
        // Paced by the acquisition's own waiting time. next_ starts at 0, so the first call shows
        // a line at once; on a terminal a line shown at 0 ms is followed by one at 200 ms or
        // later, and calls in between do nothing.
        if (progress.waitedNanoseconds < next_) return;
        next_ = progress.waitedNanoseconds + (terminal_ ? TERMINAL_STATUS_INTERVAL_NS : LOG_STATUS_INTERVAL_NS);
        std::array<char, ACQUISITION_STATUS_SIZE> text{};
        std::string line = acquisitionStatusText(progress, text);
        // No key stops a command; SIGINT does.
        if (const std::size_t at = line.find(" - ANY KEY STOPS"); at != std::string::npos) line.replace(at, std::string::npos, " - CTRL-C STOPS");
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what is right of the new text, so a shorter status leaves no tail of a longer one.
        if (terminal_) std::fprintf(stderr, "\r%s\033[K", line.c_str());
        else std::fprintf(stderr, "%s\n", line.c_str());
        shown_ = true;
    }
    void end() {
        // The redrawn line has no line end of its own; without this one the next message would be
        // appended to it. In a log each line is already ended.
        if (terminal_ && shown_) std::fprintf(stderr, "\n");
    }

private:
    bool terminal_;
    bool shown_ = false;
    std::int64_t next_ = 0;
};

}  // namespace

const char* captureCommandUsage() {
    return "usage: zapla capture [--trigger PATTERN] [--clock 1..5] [--input SOURCE] [--timeout SECONDS]\n"
           "                     [--rate RATE] [--samples COUNT | --time TIME] [--pretrigger PERCENT]\n"
           "                     [--hold N] [--pulse CH:<WIDTH] [--repeat N] [--until-annotation TEXT]\n"
           "                     [-o FILE] [--vcd FILE] [--csv FILE] [--sr FILE]\n"
           "                     [--png FILE [--at INDEX] [--zoom LEVEL] [--marker INDEX] [--invert]]\n"
           "                     [--annotations FILE [--annotations-format table|sigrok]] [--decode DECODERS]\n"
           "       zapla capture --list-inputs\n";
}

namespace {

// -o's data file: the 16,896 bytes of a capture that fits one.
class DataFileOutput : public ExportWriter {
public:
    explicit DataFileOutput(const CaptureSettings& settings) : settings_(settings) {}
    const char* name() const override { return "data file"; }
    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override {
        // The file has a fixed layout, so a capture of another length or channel count is turned
        // down with a text that points to the session format instead of being cut.
        if (!fitsDataFile(capture)) {
            error = "a data file holds 8192 samples of the port's 5 channels; this capture has " +
                    std::to_string(capture.sampleCount()) + " of " + std::to_string(capture.channelCount) +
                    ": save it under a name ending in .sr";
            return false;
        }
        if (out.append(dataFileBytes(settings_, capture))) return true;
        // A failed append leaves the error text empty, which tells it apart from the refusal
        // above, where the text says why.
        error.clear();
        return false;
    }

private:
    CaptureSettings settings_;
};

// The output's name for capture `number` of a --repeat: the number before
// the extension ("cap.sr" as "cap-007.sr"), at least three digits.
std::string numberedPath(const std::string& path, int number, int count) {
    // The width follows the highest number so that the names sort in order: capture 7 of 20 gives
    // "-007", capture 7 of 5000 gives "-0007".
    const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
    std::string digits = std::to_string(number);
    digits = "-" + std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot counts only inside the last part of the path and not as its first character.
    // "out.d/cap" becomes "out.d/cap-001" and "dir/.cap" becomes "dir/.cap-001".
    const bool extension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return extension ? path.substr(0, dot) + digits + path.substr(dot) : path + digits;
}

// Once a capture is taken, every output that can be written is written and
// each one that cannot is named: a capture is never thrown away for one bad
// output, nor because the decoders found nothing in it. exitCode when all
// were written, else the error code. A capture of a --repeat (number above
// 0) goes to numbered names; decoded, when given, is its decode already made.
int writeCaptureOutputs(const Arguments& args, const CaptureSettings& settings, const Capture& capture, int exitCode,
                        int number = 0, const DecodeResult* decoded = nullptr) {
    // A copy for each capture, because the annotations and the decode problem set below belong to
    // this capture while args serves the next ones as well.
    WriterOptions options = args.writerOptions;
    // Declared out here because options can point at annotations inside a DecodeResult, which must
    // live until the last writer has run.
    DecodeResult ownDecode;
    if (decoded == nullptr) {
        decodeForWriters(capture, options, ownDecode);
        decoded = &ownDecode;
    } else if (decoded->status == DecodeStatus::Decoded) {
        options.annotations = &decoded->annotations;
    } else {
        options.decodeProblem = decoded->message;
    }
    // Finding nothing counts as a result: the message goes to stderr, and the writers get the
    // empty annotations with no problem text, so an annotations output is still written.
    if (decoded->status == DecodeStatus::NothingFound) {
        std::fprintf(stderr, "zapla: %s\n", terminalSafeText(decoded->message).c_str());
        options.annotations = &decoded->annotations;
        options.decodeProblem.clear();
    }
    int failed = 0;
    for (const Output& output : args.outputs) {
        std::unique_ptr<ExportWriter> writer;
        if (output.entry != nullptr) writer = output.entry->make(options);
        // -o takes the format its name asks for.
        else if (output.path.ends_with(".sr")) writer = std::make_unique<SessionWriter>(options.channelNames);
        else writer = std::make_unique<DataFileOutput>(settings);
        // A number above 0 comes only with --repeat, which is why args.repeat can be read without
        // a test.
        const std::string path = number > 0 ? numberedPath(output.path, number, *args.repeat) : output.path;
        const StagedOutput staged{path, writer.get(),
                                  output.entry != nullptr && std::string_view(output.entry->option) == "--annotations"};
        // Outputs are staged one at a time instead of together, so one that fails does not hold
        // the others back. The failures are counted and turn the exit code into an error at the
        // end.
        if (const std::string problem = writeStagedOutputs(capture, std::span(&staged, 1)); !problem.empty()) {
            std::fprintf(stderr, "zapla: %s\n", problem.c_str());
            ++failed;
        }
    }
    return failed == 0 ? exitCode : CAPTURE_EXIT_ERROR;
}

// One capture of a run of them: nothing when the run stopped before a
// capture came (exitCode says how); last when no capture may follow.
struct TakenCapture {
    std::optional<Capture> capture;
    int exitCode = CAPTURE_EXIT_OK;
    bool last = false;
};

// The captures the command asks for: one, --repeat N of them each written
// under its number, or until one's annotations hold --until-annotation's
// text, which alone is written.
int runCaptures(const Arguments& args, const CaptureSettings& settings, const std::function<TakenCapture(int number)>& takeOne) {
    // --repeat wins when given; --until-annotation alone may try up to MOST_REPEATS times;
    // otherwise there is one capture.
    const int count = args.repeat.value_or(args.untilAnnotation ? MOST_REPEATS : 1);
    // Keeps an output error or an incomplete capture from being hidden by later captures that go
    // well.
    int worst = CAPTURE_EXIT_OK;
    for (int number = 1; number <= count; ++number) {
        if (count > 1 && args.repeat) std::fprintf(stderr, "zapla: capture %d of %d\n", number, count);
        TakenCapture taken = takeOne(number);
        if (!taken.capture) {
            if (args.untilAnnotation && taken.exitCode == CAPTURE_EXIT_NO_CAPTURE)
                std::fprintf(stderr, "zapla: none of %d captures held \"%s\"\n", number - 1,
                             terminalSafeText(*args.untilAnnotation).c_str());
            // Stopping by timeout or SIGINT does not cover up an earlier failure: if capture 2
            // could not be written and capture 3 was interrupted, the error code of capture 2 is
            // returned. Other codes, such as that of a device that would not open, are returned as
            // they are.
            return taken.exitCode == CAPTURE_EXIT_NO_CAPTURE && worst != CAPTURE_EXIT_OK ? worst : taken.exitCode;
        }
        if (!args.untilAnnotation) {
            // An incomplete capture arrives with an error code and is written all the same; the
            // code passes through the writing and ends up in worst. Without --repeat the number is
            // 0 and the names stay as given.
            const int code = writeCaptureOutputs(args, settings, *taken.capture, taken.exitCode, args.repeat ? number : 0);
            if (code != CAPTURE_EXIT_OK) worst = code;
            if (taken.last) return worst;
            continue;
        }
        // Decoded here, before any writing, since the annotations decide whether this capture is
        // kept. No progress callback is given, so the decode runs to its end.
        DecodeResult decoded = decodeCapture(
            *taken.capture, commandLineSetting(args.writerOptions.decoderSetting, channelNamesFor(*taken.capture, {})), {}, false);
        if (decoded.status == DecodeStatus::Failed) return failure(terminalSafeText(decoded.message));
        if (decoded.annotations.findText(-1, *args.untilAnnotation)) {
            std::fprintf(stderr, "zapla: capture %d holds \"%s\"\n", number, terminalSafeText(*args.untilAnnotation).c_str());
            // Number 0 keeps the plain output names, and passing the decode on saves running the
            // decoders a second time on the same capture.
            return writeCaptureOutputs(args, settings, *taken.capture, taken.exitCode, 0, &decoded);
        }
        std::fprintf(stderr, "zapla: capture %d: no \"%s\"\n", number, terminalSafeText(*args.untilAnnotation).c_str());
        // Both ways to run out of tries end here. With --repeat 3, capture 3 without the text
        // gives the no-capture code; a device that broke off gives its own error code, as nothing
        // can follow it.
        if (taken.last || number == count) {
            std::fprintf(stderr, "zapla: none of %d captures held \"%s\" - nothing written\n", number,
                         terminalSafeText(*args.untilAnnotation).c_str());
            return taken.last ? taken.exitCode : CAPTURE_EXIT_NO_CAPTURE;
        }
    }
    return worst;
}

// Each output's folder, looked at before anything is armed, so a typo in a
// name costs no capture.
std::optional<std::string> outputFolderProblem(const Arguments& args) {
    for (const Output& output : args.outputs) {
        // A stream has no folder to look at.
        if (output.path == "-") continue;
        const std::filesystem::path path(output.path);
        // A bare name such as "cap.sr" has an empty parent path, which stands for the current
        // folder.
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        std::error_code ignored;
        // Symbolic links are followed, so a link to a directory is treated as one. The error_code
        // form is used because a target that does not exist yet is the usual case and must not
        // throw.
        const std::filesystem::file_status target = std::filesystem::status(path, ignored);
        // Stays 0 while the output looks possible. "out/cap.sr" without a folder "out" ends as
        // ENOENT. Making a file in a folder takes both write and search permission, hence the two
        // bits given to access.
        int error = 0;
        if (std::filesystem::is_directory(target)) error = EISDIR;
        // A stream (a FIFO, a device) is written into where it is; a file is
        // replaced beside itself, in a folder that must let it.
        else if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target)) continue;
        else if (!std::filesystem::exists(folder, ignored)) error = ENOENT;
        else if (!std::filesystem::is_directory(folder, ignored)) error = ENOTDIR;
        else if (access(folder.c_str(), W_OK | X_OK) != 0) error = errno;
        if (error != 0) return terminalSafeText(output.path) + ": cannot create: " + fileErrorText(error);
    }
    return std::nullopt;
}

// The decoders --decode names, tried on the capture's rate and channels
// before anything is armed.
std::optional<std::string> decodeSettingProblem(const Arguments& args, std::uint64_t sampleRate, int channelCount) {
    const std::string& setting = args.writerOptions.decoderSetting;
    // Without --decode the decoder library is not reached at all.
    if (setting.empty()) return std::nullopt;
    const std::string problem =
        decoderSettingProblem(commandLineSetting(setting, defaultChannelNames(channelCount)), sampleRate, channelCount);
    if (problem.empty()) return std::nullopt;
    return terminalSafeText(problem) + " - nothing captured";
}

// Outputs that are one file, refused before the capture rather than after it.
std::optional<std::string> sameOutputsProblem(const Arguments& args) {
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        // Each output is compared only with those before it, which covers each pair once and lets
        // the message name the later option first.
        for (std::size_t j = 0; j < k; ++j) {
            if (sameOutput(args.outputs[k].path, args.outputs[j].path))
                return optionOf(args.outputs[k]) + " " + args.outputs[k].path + " is the same file as " +
                       optionOf(args.outputs[j]) + " " + args.outputs[j].path + ": nothing written";
        }
    }
    return std::nullopt;
}

// What the input screen lists, one input a line: NAME, channels,
// description and state, tab-separated, the texts escaped.
int listInputs() {
    // Problems met during the search go to stderr and leave the exit code alone, so the list on
    // stdout stays readable by a program. An input without a state gets "-", which keeps four
    // columns in each line.
    std::vector<std::string> problems;
    const std::vector<FoundInput> found = findInputs({}, problems);
    for (const FoundInput& input : found)
        std::printf("%s\t%zu\t%s\t%s\n", terminalSafeText(input.choice.name).c_str(), input.choice.offer.channelNames.size(),
                    terminalSafeText(input.choice.description).c_str(),
                    input.state.empty() ? "-" : terminalSafeText(input.state).c_str());
    for (const std::string& problem : problems) std::fprintf(stderr, "zapla: %s\n", terminalSafeText(problem).c_str());
    return finishStandardOutput("zapla") == 0 ? CAPTURE_EXIT_OK : CAPTURE_EXIT_ERROR;
}

// A capture from a device that streams: its offer looked up first, so the
// rate and trigger are checked against it before the run.
int runStreamCapture(Arguments& args) {
    // Parsing sets input and inputKind together, so both can be used here without a test.
    const std::string& name = *args.input;
    std::string problem;
    FoundInput device;
    if (!args.inputKind->look(name, device, problem)) return failure(terminalSafeText(name + ": " + problem));
    const InputOffer& offer = device.choice.offer;
    // Kept between 1 and MAX_CHANNELS: a device that names no channels is treated as having one,
    // and channels past the limit are left out of the trigger and its checks.
    const int channels = std::clamp(static_cast<int>(offer.channelNames.size()), 1, MAX_CHANNELS);
    // Used when no --trigger is given. The don't-care bits are all set and no edge bit is, so no
    // channel holds the trigger back.
    TriggerSetting trigger{0xFFFF, 0xFFFF, 0, 0};
    if (args.triggerText) {
        const std::optional<TriggerSetting> parsed = parseChannelTriggerText(*args.triggerText, channels);
        if (!parsed)
            return usageError("capture: --trigger takes up to " + std::to_string(channels) +
                              " places of 0, 1, X, R and F for this device, the rightmost channel 0, not '" +
                              *args.triggerText + "'");
        trigger = *parsed;
    }
    // 0 means the device does not tell its rate. That is allowed, except where a time has to be
    // turned into samples.
    const std::uint64_t rate = args.rate.value_or(offer.rate);
    // A rate must be in the device's list, unless the list is empty or has 64 entries or more;
    // then it is passed on unchecked. A demo device with more than two rates also takes those
    // between the first and the last: with 1k, 10k and 100k it accepts 50k and refuses 200k. This
    // relies on the list running from lowest to highest.
    if (args.rate && !offer.rates.empty() && offer.rates.size() < 64 &&
        std::find(offer.rates.begin(), offer.rates.end(), *args.rate) == offer.rates.end() &&
        !(offer.rates.front() < *args.rate && *args.rate < offer.rates.back() && offer.rates.size() > 2 &&
          device.demo)) {
        std::string rates;
        for (const std::uint64_t r : offer.rates) rates += (rates.empty() ? "" : ", ") + rateText(r);
        return usageError("capture: --rate " + rateText(*args.rate) + " is not one this device takes (" + rates + ")");
    }
    InputChoice choice = device.choice;
    choice.rateHz = rate;
    if (args.depthSamples) choice.depthSamples = *args.depthSamples;
    if (args.depthMicroseconds) choice.depthMicroseconds = *args.depthMicroseconds;
    choice.pretriggerPercent = args.pretrigger.value_or(DEFAULT_PRETRIGGER_PERCENT);
    // A time becomes a number of samples only through the rate: 100 ms at 1 MHz is 100,000
    // samples.
    if (choice.depthMicroseconds != 0 && rate == 0) return usageError("capture: --time needs the rate: give --rate");
    const std::int64_t depth = choice.depthAtRate();
    // A maxSamples of 0 means the device states no limit.
    if (offer.maxSamples != 0 && static_cast<std::uint64_t>(depth) > offer.maxSamples)
        return usageError("capture: this device holds at most " + std::to_string(offer.maxSamples) + " samples");
    // The depth is known only now, so this is the first point where an index meant for a writer
    // can be held against the capture's length.
    if (const std::string indexProblem = writerIndexProblem(args.writerOptions, depth); !indexProblem.empty())
        return usageError("capture: " + indexProblem);

    if (const auto decodeProblem = decodeSettingProblem(args, rate, channels)) return failure(*decodeProblem);
    CaptureSettings settings;
    settings.triggerPattern = trigger.pattern;
    settings.triggerDontCare = trigger.dontCare;
    settings.triggerRising = trigger.rising;
    settings.triggerFalling = trigger.falling;

    if (args.hold) settings.triggerHoldClocks = static_cast<std::int16_t>(*args.hold);
    if (args.pulseText) {
        // Read only now because the channel numbers allowed are those of this device. A pulse
        // width in samples needs no rate, while one in time does.
        const std::optional<PulseTrigger> pulse = parsePulseTrigger(*args.pulseText, channels);
        if (!pulse) return pulseUsageError(*args.pulseText, channels);
        settings.pulse = *pulse;
        if (pulse->inTime && rate == 0) return usageError("capture: --pulse in a time needs the rate: give --rate");
    }
    std::fprintf(stderr, "zapla: input: %s (%s), trigger %s%s, rate %s, %lld samples, %d%% before the trigger\n",
                 terminalSafeText(name).c_str(), terminalSafeText(device.choice.description).c_str(),
                 channelTriggerText(trigger, channels).c_str(), triggerExtrasText(settings).c_str(),
                 rate != 0 ? rateText(rate).c_str() : "the device's", static_cast<long long>(depth), choice.pretriggerPercent);
    // Built once and shared by all captures of the run; only the source is opened anew for each.
    const StreamCaptureRequest request = streamCaptureRequestFor(choice, settings);
    // Installed after the checks, so until here Ctrl-C ends the program at once. It lasts for the
    // whole run, and the flag is not cleared between captures: an interrupt while files are being
    // written ends the next capture at its first progress call.
    const ScopedInterruptCatch interruptCatch;
    const auto takeOne = [&](int) -> TakenCapture {
        TakenCapture taken;
        std::string openProblem;
        std::unique_ptr<StreamSource> source = args.inputKind->open(name, openProblem);
        if (source == nullptr) {
            // Leaving the capture empty makes runCaptures stop and return this code.
            taken.exitCode = failure(terminalSafeText(openProblem));
            return taken;
        }
        StatusLine status;
        // The callback ends the acquisition in the same way for a timeout and for SIGINT, and this
        // tells the two apart afterwards.
        bool timedOut = false;
        const std::int64_t timeout =
            args.timeoutSeconds ? static_cast<std::int64_t>(*args.timeoutSeconds * 1e9) : INT64_MAX;
        StreamOutcome outcome = acquireStream(*source, rate, request, [&](const AcquisitionProgress& progress) {
            status.show(progress);
            if (interrupted != 0) return false;
            // The timeout covers only the wait for the trigger; once that has come, the capture
            // may take as long as its depth needs. The wait is counted afresh for each capture of
            // a repeat.
            timedOut = !progress.triggered && progress.waitedNanoseconds >= timeout;
            return !timedOut;
        });
        status.end();
        // The device is let go before the outcome is reported, and so before the next capture
        // opens it again.
        source.reset();
        const auto count = [&] { return static_cast<long long>(outcome.capture ? outcome.capture->sampleCount() : 0); };
        switch (outcome.end) {
            case StreamEnd::Failed: taken.exitCode = failure(terminalSafeText(outcome.problem)); return taken;
            case StreamEnd::StoppedBeforeTrigger:
            case StreamEnd::StoppedAfterTrigger:
                if (timedOut) std::fprintf(stderr, "zapla: no trigger within %g s - nothing written\n", *args.timeoutSeconds);
                else std::fprintf(stderr, "zapla: stopped %s the trigger - nothing written\n",
                                  outcome.end == StreamEnd::StoppedBeforeTrigger ? "before" : "after");
                taken.exitCode = CAPTURE_EXIT_NO_CAPTURE;
                return taken;
            case StreamEnd::InputEndedBeforeTrigger:
                std::fprintf(stderr, "zapla: %s before the trigger%s - nothing written\n",
                             outcome.inputGone ? "the device went away" : "the device ended its data",
                             outcome.problem.empty() ? "" : (": " + terminalSafeText(outcome.problem)).c_str());
                taken.exitCode = CAPTURE_EXIT_ERROR;
                return taken;
            // The one early end that keeps its capture: the break leads to the move below, so
            // runCaptures writes what came. The error code is set as well, and last keeps a repeat
            // from going back to the device.
            case StreamEnd::InputEndedAfterTrigger:
                std::fprintf(stderr,
                             "zapla: incomplete capture: %s after %lld of %lld samples, %lld missing%s; what came is "
                             "written, its last sample marked\n",
                             outcome.inputGone ? "the device went away" : "the device ended its data", count(),
                             static_cast<long long>(outcome.depth), static_cast<long long>(outcome.samplesMissing),
                             outcome.problem.empty() ? "" : (" (" + terminalSafeText(outcome.problem) + ")").c_str());
                taken.exitCode = CAPTURE_EXIT_ERROR;
                taken.last = true;
                break;
            case StreamEnd::Complete: break;
        }
        taken.capture = std::move(outcome.capture);
        return taken;
    };
    return runCaptures(args, settings, takeOne);
}

}  // namespace

int runCaptureCommand(int argc, char** argv) {
    Arguments args;
    // The code is set for usage errors and also for --help, which ends the command with success.
    if (const auto code = parseArguments(argc, argv, args)) return *code;
    if (args.listInputs) return listInputs();
    // Both output checks come before the two paths part, so they hold for a device and for the
    // timer alike.
    if (const auto problem = sameOutputsProblem(args)) return failure(*problem);
    if (const auto problem = outputFolderProblem(args)) return failure(*problem);
    if (args.inputKind != nullptr && args.inputKind->streams) return runStreamCapture(args);
    // The timer's captures are 8192 samples long: an index past them is a usage error now.
    if (const std::string problem = writerIndexProblem(args.writerOptions, RING_SIZE); !problem.empty())
        return usageError("capture: " + problem);

    const StartUpValues values = startUpValues(readConfigurationFile(CONFIG_FILE_NAME));
    AnalyzerState& state = analyzerState();
    std::uint16_t address = values.portAddress;
    // chooseInput changes address when lpt1 or lpt2 is named, so the shared state may take it only
    // afterwards.
    if (const auto problem = chooseInput(args.input, address)) return failure(*problem);
    state.portAddress = address;
    state.timerDivisor = values.timerDivisor;

    // Starts from the configuration's settings, and only the options given replace parts of them.
    CaptureSettings settings = values.settings;
    if (args.trigger) {
        settings.triggerPattern = args.trigger->pattern;
        settings.triggerDontCare = args.trigger->dontCare;
        settings.triggerRising = args.trigger->rising;
        settings.triggerFalling = args.trigger->falling;
    }
    if (args.clockChoice) settings.clockSelect = clockCodeForChoice(*args.clockChoice);
    if (args.hold) settings.triggerHoldClocks = static_cast<std::int16_t>(*args.hold);
    if (args.pulseText) settings.pulse = *parsePulseTrigger(*args.pulseText, CHANNEL_COUNT);
    const std::uint32_t count = timerCountFor(state.timerDivisor, settings.clockSelect);
    // Checked while the count still has its full width, because takeOne passes on only the low 16
    // bits: 70000 cut that way would read 4464.
    if (count > LARGEST_TIMER_COUNT)
        return failure("timer count " + std::to_string(count) + " too large for this clock");
    settings.clockRate = clockRateForDivisor(state.timerDivisor);

    if (const auto problem =
            decodeSettingProblem(args, TimeBase::ofTimer(settings.clockRate, settings.clockSelect).rateHz(), CHANNEL_COUNT))
        return failure(*problem);

    std::array<char, TRIGGER_TEXT_SIZE> triggerBuffer{};
    std::array<char, CLOCK_TEXT_SIZE> clockBuffer{};
    const TimerCaptureRequest request = timerCaptureRequestFor(settings, args.pretrigger.value_or(DEFAULT_PRETRIGGER_PERCENT));
    std::fprintf(stderr, "zapla: %s, trigger %s%s, clock %s%s\n", terminalSafeText(describeInput(address)).c_str(),
                 triggerText(settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                             settings.triggerFalling, triggerBuffer),
                 triggerExtrasText(settings).c_str(), clockText(settings.clockSelect, settings.clockRate, clockBuffer),
                 request.triggerIndex != TRIGGER_INDEX
                     ? (", the trigger at " + std::to_string(request.triggerIndex) + " of 8192").c_str()
                     : "");
    // Comes after the checks above, so a refused command returns without having started it.
    startPc();
    // Lives outside takeOne so that a repeat reports the sampler's policy only when it changes.
    // The pointers are compared, not the texts.
    const char* policyShown = nullptr;
    const ScopedInterruptCatch interruptCatch;
    const auto takeOne = [&](int) -> TakenCapture {
        TakenCapture taken;
        StatusLine status;
        bool timedOut = false;
        const std::int64_t timeout =
            args.timeoutSeconds ? static_cast<std::int64_t>(*args.timeoutSeconds * 1e9) : INT64_MAX;
        // Each capture fills its own copy, so values.capture stays as it was read for the next
        // one.
        Capture capture = values.capture;
        const AcquisitionEnd end =
            acquireSamples(request, static_cast<std::uint16_t>(count & 0xFFFF), capture, [&](const AcquisitionProgress& progress) {
                // Known once the timer runs at the capture's count, and
                // again whenever the thread judges the machine anew.
                const char* policy = samplerPolicyText();
                if (policy != policyShown) std::fprintf(stderr, "zapla: sampler: %s\n", policy);
                policyShown = policy;
                status.show(progress);
                // The interrupt is looked at before the timeout, so when both are due the message
                // speaks of a stop and not of a missing trigger.
                if (interrupted != 0) return false;
                timedOut = !progress.triggered && progress.waitedNanoseconds >= timeout;
                return !timedOut;
            });
        status.end();
        if (end != AcquisitionEnd::Complete) {
            if (timedOut) std::fprintf(stderr, "zapla: no trigger within %g s - nothing written\n", *args.timeoutSeconds);
            else std::fprintf(stderr, "zapla: stopped %s the trigger - nothing written\n",
                              end == AcquisitionEnd::StoppedBeforeTrigger ? "before" : "after");
            taken.exitCode = CAPTURE_EXIT_NO_CAPTURE;
            return taken;
        }
        // The samples came at the clock chosen here, while the copied capture still carries the
        // time base it was read with.
        capture.timeBase = TimeBase::ofTimer(settings.clockRate, settings.clockSelect);
        // Late samples cast doubt on the times only, so the capture is kept and written, and the
        // exit code stays as it is.
        if (capture.late.count != 0)
            std::fprintf(stderr, "zapla: %llu sample%s late - times may be off\n",
                         static_cast<unsigned long long>(capture.late.count), capture.late.count == 1 ? "" : "s");
        taken.capture = std::move(capture);
        return taken;
    };
    const int code = runCaptures(args, settings, takeOne);
    // Only the simulator and a parport device installed a source in chooseInput. The named ports
    // and the configuration's went through selectStatusPort and have none to take back.
    if (args.input && *args.input != "lpt1" && *args.input != "lpt2") overrideStatusSource(nullptr);
    return code;
}

}  // namespace zap

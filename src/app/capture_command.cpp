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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_engine.h"
#include "app/start_up.h"
#include "export/writer_registry.h"
#include "files/data_file_storage.h"
#include "model/analyzer_state.h"
#include "model/configuration_file.h"
#include "model/setting_texts.h"
#include "platform/fs/file_kind.h"
#include "platform/fs/same_file.h"
#include "platform/fs/stream_write.h"
#include "platform/pc/pc.h"

namespace zap {

namespace {

// F3's keys 1..5, fastest first.
constexpr std::int16_t clockCodeForChoice(int choice) { return static_cast<std::int16_t>(8 - choice); }

constexpr std::int64_t TERMINAL_STATUS_INTERVAL_NS = 200'000'000;
constexpr std::int64_t LOG_STATUS_INTERVAL_NS = 1'000'000'000;

volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }

// SIGINT ends the wait instead of the program while it is installed.
class ScopedInterruptCatch {
public:
    ScopedInterruptCatch() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &saved_);
    }
    ~ScopedInterruptCatch() { sigaction(SIGINT, &saved_, nullptr); }
    ScopedInterruptCatch(const ScopedInterruptCatch&) = delete;
    ScopedInterruptCatch& operator=(const ScopedInterruptCatch&) = delete;

private:
    struct sigaction saved_ {};
};

struct Output {
    const WriterEntry* entry = nullptr;  // null: the data file
    std::string path;
};

struct Arguments {
    std::optional<TriggerSetting> trigger;
    std::optional<int> clockChoice;
    std::optional<std::string> input;
    std::optional<double> timeoutSeconds;
    std::vector<Output> outputs;
    WriterOptions writerOptions;
    std::vector<WriterOptionMatch> ownOptions;  // writers' own options given, with their first writer
};

int usageError(const std::string& text) {
    std::fprintf(stderr, "zapla: %s\n%s", text.c_str(), captureCommandUsage());
    return CAPTURE_EXIT_USAGE;
}

std::string optionOf(const Output& output) { return output.entry != nullptr ? output.entry->option : "-o"; }

int failure(const std::string& text) {
    std::fprintf(stderr, "zapla: %s\n", text.c_str());
    return CAPTURE_EXIT_ERROR;
}

std::optional<int> parseClockChoice(std::string_view text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '5') return std::nullopt;
    return text[0] - '0';
}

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
                "                     (rising, falling) for channels 0..4\n"
                "  --clock 1..5       the clock as F3 offers it, 1 the fastest\n"
                "  --input SOURCE     simulator, lpt1, lpt2 or a parport device such as /dev/parport0\n"
                "                     (default: the port of ZOZUZADA.CFG, as the menu opens it)\n"
                "  --timeout SECONDS  give up when no trigger came by then\n"
                "  -o FILE            the capture as a data file\n",
                captureCommandUsage());
    const auto line = [](const char* option, const char* kind, const char* help) {
        const std::string name = kind != nullptr ? std::string(option) + " " + kind : option;
        std::printf("  %-18s %s\n", name.c_str(), help);
    };
    const std::vector<const WriterOption*> distinct = distinctWriterOptions();
    for (const WriterEntry& writer : exportWriters()) {
        line(writer.option, writer.fileKind, writer.help);
        for (const WriterOption& own : writer.options)
            if (std::find(distinct.begin(), distinct.end(), &own) != distinct.end()) line(own.option, own.valueKind, own.help);
    }
    std::printf("Exit status: 0 captured, 1 error, 2 usage error, 3 no trigger (timeout or SIGINT), nothing written.\n");
}

// Returns the exit code of a usage error, or nothing when args is complete.
std::optional<int> parseArguments(int argc, char** argv, Arguments& args) {
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return finishStandardOutput("zapla") == 0 ? CAPTURE_EXIT_OK : CAPTURE_EXIT_ERROR;
        }
        const WriterEntry* writer = findExportWriter(arg);
        const WriterOptionMatch own = findWriterOption(arg);
        const bool known = writer != nullptr || own.option != nullptr || arg == "--trigger" || arg == "--clock" ||
                           arg == "--input" || arg == "--timeout" || arg == "-o";
        if (!known) return usageError("capture: unknown argument '" + std::string(arg) + "'");
        for (const std::string& s : seen)
            if (s == arg) return usageError("capture: " + std::string(arg) + " given twice");
        seen.emplace_back(arg);
        const bool takesValue = own.option == nullptr || own.option->valueKind != nullptr;
        if (takesValue && i + 1 >= argc) return usageError("capture: " + std::string(arg) + " needs a value");
        const char* value = takesValue ? argv[++i] : nullptr;
        if (writer != nullptr) {
            args.outputs.push_back({writer, value});
        } else if (own.option != nullptr) {
            const char* complaint = "";
            if (!own.option->apply(args.writerOptions, value, complaint)) {
                char text[200];
                std::snprintf(text, sizeof text, complaint, value);
                return usageError(std::string("capture: ") + text);
            }
            args.ownOptions.push_back(own);
        } else if (arg == "--trigger") {
            args.trigger = parseTriggerText(value);
            if (!args.trigger)
                return usageError(std::string("capture: --trigger takes eight places of 0, 1 and X as \"XXXX X0XX\""
                                              " (R or F in channels 0..4), not '") + value + "'");
        } else if (arg == "--clock") {
            args.clockChoice = parseClockChoice(value);
            if (!args.clockChoice) return usageError(std::string("capture: --clock takes 1..5, not '") + value + "'");
        } else if (arg == "--input") {
            const std::string_view v = value;
            if (v != "simulator" && v != "lpt1" && v != "lpt2" && !v.starts_with("/"))
                return usageError(std::string("capture: --input takes simulator, lpt1, lpt2 or a device path, not '") +
                                  value + "'");
            args.input = value;
        } else if (arg == "--timeout") {
            args.timeoutSeconds = parseSeconds(value);
            if (!args.timeoutSeconds)
                return usageError(std::string("capture: --timeout takes seconds above 0, not '") + value + "'");
        } else {
            args.outputs.push_back({nullptr, value});
        }
    }
    std::vector<const WriterEntry*> asked;
    for (const Output& output : args.outputs)
        if (output.entry != nullptr) asked.push_back(output.entry);
    if (const std::string problem = writerOptionsProblem(args.ownOptions, asked); !problem.empty())
        return usageError("capture: " + problem);
    return std::nullopt;
}

// The input the command line names, else the configuration's address as
// the menu would open it. Returns the error line when it cannot be had.
std::optional<std::string> chooseInput(const std::optional<std::string>& input, std::uint16_t& address) {
    if (!input) {
        selectStatusPort(address);
        return std::nullopt;
    }
    if (*input == "lpt1" || *input == "lpt2") {
        address = *input == "lpt1" ? LPT1_STATUS_ADDRESS : LPT2_STATUS_ADDRESS;
        selectStatusPort(address);
    } else if (*input == "simulator") {
        overrideStatusSource(simulatorStatusSource());
    } else {
        int error = 0;
        std::unique_ptr<StatusSource> source = parportStatusSource(*input, error);
        if (source == nullptr) return *input + ": " + std::strerror(error);
        overrideStatusSource(std::move(source));
    }
    return std::nullopt;
}

class StatusLine {
public:
    StatusLine() : terminal_(isatty(STDERR_FILENO) == 1) {}
    void show(const AcquisitionProgress& progress) {
        if (progress.waitedNanoseconds < next_) return;
        next_ = progress.waitedNanoseconds + (terminal_ ? TERMINAL_STATUS_INTERVAL_NS : LOG_STATUS_INTERVAL_NS);
        std::array<char, ACQUISITION_STATUS_SIZE> text{};
        acquisitionStatusText(progress, text);
        if (terminal_) std::fprintf(stderr, "\r%s\033[K", text.data());
        else std::fprintf(stderr, "%s\n", text.data());
        shown_ = true;
    }
    void end() {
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
           "                     [-o FILE] [--vcd FILE] [--csv FILE] [--png FILE [--at INDEX] [--invert]]\n";
}

int runCaptureCommand(int argc, char** argv) {
    Arguments args;
    if (const auto code = parseArguments(argc, argv, args)) return *code;
    // Refused before the capture, not after it.
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (sameOutput(args.outputs[k].path, args.outputs[j].path))
                return failure(optionOf(args.outputs[k]) + " " + args.outputs[k].path + " is the same file as " +
                               optionOf(args.outputs[j]) + " " + args.outputs[j].path + ": nothing written");
        }
    }

    const StartUpValues values = startUpValues(readConfigurationFile(CONFIG_FILE_NAME));
    AnalyzerState& state = analyzerState();
    std::uint16_t address = values.portAddress;
    if (const auto problem = chooseInput(args.input, address)) return failure(*problem);
    state.portAddress = address;
    state.timerDivisor = values.timerDivisor;

    Capture capture = values.capture;
    if (args.trigger) {
        capture.triggerPattern = args.trigger->pattern;
        capture.triggerDontCare = args.trigger->dontCare;
        capture.triggerRising = args.trigger->rising;
        capture.triggerFalling = args.trigger->falling;
    }
    if (args.clockChoice) capture.clockSelect = clockCodeForChoice(*args.clockChoice);
    const std::uint32_t count = timerCountFor(state.timerDivisor, capture.clockSelect);
    if (count > LARGEST_TIMER_COUNT)
        return failure("timer count " + std::to_string(count) + " too large for this clock");
    capture.clockRate = clockRateForDivisor(state.timerDivisor);
    updateSamplePeriod(capture);

    std::vector<std::unique_ptr<ExportWriter>> writers;
    for (const Output& output : args.outputs)
        writers.push_back(output.entry != nullptr ? output.entry->make(args.writerOptions) : nullptr);

    std::array<char, TRIGGER_TEXT_SIZE> triggerBuffer{};
    std::array<char, CLOCK_TEXT_SIZE> clockBuffer{};
    std::fprintf(stderr, "zapla: %s, trigger %s, clock %s\n", describeInput(address).c_str(),
                 triggerText(capture.triggerPattern, capture.triggerDontCare, capture.triggerRising,
                             capture.triggerFalling, triggerBuffer),
                 clockText(capture.clockSelect, capture.clockRate, clockBuffer));

    startPc();
    StatusLine status;
    bool timedOut = false;
    const char* policyShown = nullptr;
    AcquisitionEnd end = AcquisitionEnd::Complete;
    {
        const ScopedInterruptCatch interruptCatch;
        const std::int64_t timeout =
            args.timeoutSeconds ? static_cast<std::int64_t>(*args.timeoutSeconds * 1e9) : INT64_MAX;
        end = acquireSamples(triggerConditionsOf(capture), static_cast<std::uint16_t>(count & 0xFFFF), capture,
                             [&](const AcquisitionProgress& progress) {
                                 // Known once the timer runs at the capture's count, and
                                 // again whenever the thread judges the machine anew.
                                 const char* policy = samplerPolicyText();
                                 if (policy != policyShown) std::fprintf(stderr, "zapla: sampler: %s\n", policy);
                                 policyShown = policy;
                                 status.show(progress);
                                 if (interrupted != 0) return false;
                                 timedOut = !progress.triggered && progress.waitedNanoseconds >= timeout;
                                 return !timedOut;
                             });
    }
    status.end();
    if (args.input && *args.input != "lpt1" && *args.input != "lpt2") overrideStatusSource(nullptr);
    if (end != AcquisitionEnd::Complete) {
        if (timedOut) std::fprintf(stderr, "zapla: no trigger within %g s - nothing written\n", *args.timeoutSeconds);
        else std::fprintf(stderr, "zapla: stopped %s the trigger - nothing written\n",
                          end == AcquisitionEnd::StoppedBeforeTrigger ? "before" : "after");
        return CAPTURE_EXIT_NO_CAPTURE;
    }
    if (capture.lateSampleCount != 0)
        std::fprintf(stderr, "zapla: %u samples late - times may be off\n",
                     static_cast<unsigned>(capture.lateSampleCount));

    // Everything is rendered before the first file is touched.
    std::vector<std::string> rendered(args.outputs.size());
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        if (writers[k] == nullptr) continue;
        std::string error;
        if (!writers[k]->write(capture, rendered[k], error))
            return failure(args.outputs[k].path + ": cannot make " + writers[k]->name() + ": " + error);
    }
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        const std::string& path = args.outputs[k].path;
        const ReplaceResult result = writeOutput(path, writers[k] == nullptr ? dataFileBytes(capture) : rendered[k]);
        if (result != ReplaceResult::Replaced)
            return failure(path + ": cannot " + (result == ReplaceResult::CannotCreate ? "create" : "write") + ": " +
                           fileErrorText(errno));
    }
    return CAPTURE_EXIT_OK;
}

}  // namespace zap

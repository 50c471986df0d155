/*
 * Turns a command line into a capture file to read and a list of outputs to write, then carries
 * the export through in one pass. runExportTool collects everything into Arguments, checks the
 * options against each other and the output paths against the input, and only then loads the
 * capture. After decoding, it builds one writer per output and hands them all to
 * writeStagedOutputs in a single call, so a usage error or a load failure ends the run before any
 * output is touched. The writer table supplies both the options accepted and the usage text.
 */
#include "app/export_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/writer_decoding.h"
#include "export/staged_outputs.h"
#include "export/writer_registry.h"
#include "export/output_sink.h"
#include "files/capture_formats.h"
#include "files/data_file_storage.h"
#include "model/configuration_file.h"
#include "platform/console/terminal_safe_text.h"
#include "platform/fs/file_kind.h"
#include "platform/fs/same_file.h"
#include "platform/fs/stream_write.h"
#include "version.h"

namespace zap {

namespace {

constexpr const char* TOOL_NAME = "zapla-export";

// The synopsis and the option list are built side by side from the writer table, so a new table
// entry shows up in both without a change here.
void printUsage(std::FILE* out) {
    std::string synopsis;
    std::string lines;
    const auto addLine = [&lines](const char* option, const char* kind, const char* help) {
        char name[32];
        // With no kind the format has a single %s, and the extra argument is evaluated but
        // ignored. Both buffers are bounded by snprintf, so an overlong entry is cut short.
        std::snprintf(name, sizeof name, kind != nullptr ? "%s %s" : "%s", option, kind);
        char line[160];
        // Names under 14 characters are padded so the help texts line up: a name of 10 gets 4
        // spaces. A longer one would run into its help, so it gets a single space and its help
        // starts further right.
        std::snprintf(line, sizeof line, std::strlen(name) < 14 ? "  %-14s%s\n" : "  %s %s\n", name, help);
        lines += line;
    };
    for (const WriterEntry& writer : exportWriters()) {
        // The bracket opened here is closed only after the writer's own options, which nests them
        // inside it as a sign that they go with this writer.
        synopsis += std::string(" [") + writer.option + " " + writer.fileKind;
        addLine(writer.option, writer.fileKind, writer.help);
        for (const WriterOption& own : writer.options) {
            synopsis += std::string(" [") + own.option + (own.valueKind != nullptr ? std::string(" ") + own.valueKind : "") + "]";
        }
        synopsis += "]";
    }
    for (const WriterOption* own : distinctWriterOptions()) addLine(own->option, own->valueKind, own->help);
    std::fprintf(out,
                 "usage: %s CAPTURE.DAT%s\n"
                 "       %s --help | --version\n"
                 "\n"
                 "Writes a capture in other formats; give at least one. CAPTURE.DAT is a ZAP\n"
                 "data file, a sigrok session (.sr), or a file libsigrok's input modules read\n"
                 "(VCD, CSV, binary), with their options after the name: bus.csv:samplerate=1m.\n"
                 "%s"
                 "Existing output files are replaced whole, or left as they were on failure;\n"
                 "- is standard output, and FIFOs and devices are written into as they are.\n",
                 TOOL_NAME, synopsis.c_str(), TOOL_NAME, lines.c_str());
}

// One output asked for: entry points at the table's entry rather than a copy, and path is the name
// as typed, "-" included.
struct Output {
    const WriterEntry* entry = nullptr;
    std::string path;
};

struct Arguments {
    std::string capturePath;
    std::vector<Output> outputs;
    WriterOptions writerOptions;
    std::vector<WriterOptionMatch> ownOptions;  // writers' own options given, with their first writer
};

// format must hold exactly one %s, which takes what after escaping for the terminal. A fixed
// message therefore passes "%s" as the format and its text as what.
int usageError(const char* format, const char* what) {
    std::fprintf(stderr, "%s: ", TOOL_NAME);
    std::fprintf(stderr, format, terminalSafeText(what).c_str());
    std::fprintf(stderr, "\n");
    printUsage(stderr);
    return 2;
}

// runExportTool handles Refused itself with a more exact text, so from there this serves the open
// and read errors. Loaded is no failure and drops to the general text at the end.
const char* readFailure(const DataFileReadResult& result) {
    switch (result.status) {
        case DataFileReadStatus::Refused: return "not a ZAP data file";
        case DataFileReadStatus::CannotOpen:
        case DataFileReadStatus::CannotRead: return fileErrorText(result.error);
        case DataFileReadStatus::Loaded: break;
    }
    return "read failed";
}

// An output that would overwrite the input or another output; says which
// and returns true. The input's name is a file's, even when it is "-".
bool refuseAliasedOutputs(const Arguments& args) {
    // Each output is held against the input first and then against the outputs before it, which
    // covers every pair once: with three outputs the pairs are 1-0, 2-0 and 2-1. The message names
    // the later option first.
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        const Output& output = args.outputs[k];
        if (outputWritesFile(output.path, args.capturePath)) {
            std::fprintf(stderr, "%s: %s %s is the input %s: nothing written\n", TOOL_NAME, output.entry->option,
                         terminalSafeText(output.path).c_str(), terminalSafeText(args.capturePath).c_str());
            return true;
        }
        for (std::size_t j = 0; j < k; ++j) {
            const Output& earlier = args.outputs[j];
            if (sameOutput(output.path, earlier.path)) {
                std::fprintf(stderr, "%s: %s %s is the same file as %s %s: nothing written\n", TOOL_NAME,
                             output.entry->option, terminalSafeText(output.path).c_str(), earlier.entry->option, terminalSafeText(earlier.path).c_str());
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int runExportTool(int argc, char** argv) {
    Arguments args;
    // Holds the options met so far, not their values: a value is skipped by ++i below, so a file
    // named like an option is not counted as one.
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Acted on as soon as it is reached: an error in an earlier argument wins, and whatever
        // follows is not looked at. After an option that takes a value, this word is that value.
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return finishStandardOutput(TOOL_NAME);
        }
        if (arg == "--version") {
            std::printf("%s %s\n", TOOL_NAME, programVersion());
            return finishStandardOutput(TOOL_NAME);
        }
        const WriterEntry* writer = findExportWriter(arg);
        const WriterOptionMatch own = findWriterOption(arg);
        if (writer != nullptr || own.option != nullptr) {
            for (const std::string& s : seen)
                if (s == arg) return usageError("%s given twice", argv[i]);
            seen.emplace_back(arg);
        }
        // A writer always takes a file name, its own options only when they have a valueKind. The
        // check on the next line is what keeps both argv[++i] below inside the array.
        const bool takesValue = writer != nullptr || (own.option != nullptr && own.option->valueKind != nullptr);
        if (takesValue && i + 1 >= argc) return usageError("%s needs a value", argv[i]);
        if (writer != nullptr) {
            args.outputs.push_back({writer, argv[++i]});
        } else if (own.option != nullptr) {
            const char* value = own.option->valueKind != nullptr ? argv[++i] : nullptr;
            const char* complaint = "";
            // apply stores the value in writerOptions or leaves the reason in complaint, which
            // then serves as usageError's format. Only options it accepted reach ownOptions.
            if (!own.option->apply(args.writerOptions, value, complaint)) return usageError(complaint, value);
            args.ownOptions.push_back(own);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is one character long and does not come here; it is taken as the
            // capture's name.
            return usageError("unknown option '%s'", argv[i]);
        } else if (!args.capturePath.empty()) {
            return usageError("one data file at a time, not also '%s'", argv[i]);
        } else {
            // An empty argument leaves capturePath empty, so it counts as no name at all and a
            // later argument can still supply one.
            args.capturePath = arg;
        }
    }
    if (args.capturePath.empty()) return usageError("%s", "no data file given");
    if (args.outputs.empty()) return usageError("%s", "no output asked for (--vcd, --csv, --png, --sr or --annotations)");
    // An option may stand before the writer it belongs to, so this can only be judged once the
    // whole line has been read.
    std::vector<const WriterEntry*> asked;
    for (const Output& output : args.outputs) asked.push_back(output.entry);
    if (const std::string problem = writerOptionsProblem(args.ownOptions, asked); !problem.empty())
        return usageError("%s", problem.c_str());
    // Status 1 rather than 2, and without the usage text: the line is well formed, but its paths
    // collide.
    if (refuseAliasedOutputs(args)) return 1;
    // The names zapla shows, from the configuration file where zapla reads it.
    if (const auto configuration = readConfigurationFile(CONFIG_FILE_NAME); configuration && configuration->channelNamesLine)
        args.writerOptions.channelNames = parseChannelNames(*configuration->channelNamesLine);
    LoadedCapture loaded = loadCapture(parseFileRequest(args.capturePath));
    // Three cases: a refused data file names what is wrong in it, another data file failure gives
    // the system's error, and a capture read by other means brings its own problem text.
    if (!loaded.ok) {
        if (loaded.dataFile && loaded.dataFile->status == DataFileReadStatus::Refused)
            std::fprintf(stderr, "%s: %s: not a ZAP data file: %s\n", TOOL_NAME, terminalSafeText(args.capturePath).c_str(),
                         dataFileProblemText(loaded.dataFile->problem));
        else if (loaded.dataFile)
            std::fprintf(stderr, "%s: %s: %s\n", TOOL_NAME, terminalSafeText(args.capturePath).c_str(), readFailure(*loaded.dataFile));
        else
            std::fprintf(stderr, "%s: %s: %s\n", TOOL_NAME, terminalSafeText(args.capturePath).c_str(), terminalSafeText(loaded.problem).c_str());
        return 1;
    }
    // A note does not stop the export. It goes to stderr because standard output may be carrying
    // an output named "-".
    if (!loaded.note.empty()) std::fprintf(stderr, "%s: %s: %s\n", TOOL_NAME, terminalSafeText(args.capturePath).c_str(), terminalSafeText(loaded.note).c_str());
    // Refers into loaded, which has to stay alive and unmoved until the outputs are written.
    const Capture& capture = loaded.capture;
    // This check needs the sample count, so it has to wait for the load, yet it still ends as a
    // usage error with status 2.
    if (const std::string problem = writerIndexProblem(args.writerOptions, capture.sampleCount()); !problem.empty())
        return usageError("%s", problem.c_str());

    // Declared before the writers, so it is destroyed after them. The decoding comes before make,
    // which is given the same writerOptions.
    DecodeResult decoded;
    decodeForWriters(capture, args.writerOptions, decoded);
    // Owns the writers while outputs is given plain pointers to them. Growth of this vector moves
    // the unique_ptrs, not the writers they own, so pointers taken earlier in the loop stay valid.
    std::vector<std::unique_ptr<ExportWriter>> writers;
    std::vector<StagedOutput> outputs;
    for (const Output& output : args.outputs) {
        writers.push_back(output.entry->make(args.writerOptions));
        // Annotations name standard output as such, the others by their "-".
        outputs.push_back({output.path, writers.back().get(), std::string_view(output.entry->option) == "--annotations"});
    }
    // All outputs go in together, and an empty string means success.
    if (const std::string failed = writeStagedOutputs(capture, outputs); !failed.empty()) {
        std::fprintf(stderr, "%s: %s\n", TOOL_NAME, failed.c_str());
        return 1;
    }
    return 0;
}

}  // namespace zap

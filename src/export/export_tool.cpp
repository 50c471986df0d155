/*
 * Runs the command from its arguments to its exit code. Options are parsed into a list of outputs,
 * the data file is read, each output is rendered into a string, and then the output files are
 * replaced one after another. The steps that can fail without touching an output come first, so a
 * bad option, an unreadable capture or a writer's refusal changes no file. The exit code is 0 for
 * success, help and version, 1 when reading, rendering or replacing fails, and 2 for a wrong
 * command line.
 */
#include "export/export_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "export/png_export.h"
#include "export/vcd_writer.h"
#include "files/data_file_storage.h"
#include "version.h"

namespace zap {

namespace {

constexpr const char* TOOL_NAME = "zapla-export";

// Goes to stdout when asked for with --help, and to stderr after a usage error, so the text never
// mixes with wanted output.
void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: %s CAPTURE.DAT [--vcd FILE] [--csv FILE] [--png FILE [--at INDEX] [--invert]]\n"
                 "       %s --help | --version\n"
                 "\n"
                 "Writes the capture in a ZAP data file in other formats; give at least one.\n"
                 "  --vcd FILE    value change dump of ch0..ch4 over the valid samples\n"
                 "  --csv FILE    one row a sample: index, clock, time in ms, data, ch0..ch4\n"
                 "  --png FILE    the 640x200 timing view, around the trigger\n"
                 "  --at INDEX    the timing view's left sample index (0..8191) instead\n"
                 "  --invert      white traces on black, as on the screen\n"
                 "Existing output files are replaced whole, or left as they were on failure.\n",
                 TOOL_NAME, TOOL_NAME);
}

// The writer is null for a PNG until the whole command line has been read.
struct Output {
    std::unique_ptr<ExportWriter> writer;
    std::string path;
};

struct Arguments {
    std::string capturePath;
    std::vector<Output> outputs;
    // An index stays valid while outputs grows; a pointer to the element would dangle once the
    // vector reallocates.
    std::optional<int> pngPath;  // index into outputs
    std::optional<int> at;
    bool invert = false;
};

// The format must hold exactly one %s, which takes what. The result is the exit code, so callers
// return it directly.
int usageError(const char* format, const char* what) {
    std::fprintf(stderr, "%s: ", TOOL_NAME);
    std::fprintf(stderr, format, what);
    std::fprintf(stderr, "\n");
    printUsage(stderr);
    return 2;
}

// strtol alone would read "12x" as 12 and an empty text as 0; the two end checks refuse both.
// errno is cleared first because strtol sets it on overflow but never resets it.
std::optional<int> parseIndex(const char* text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value >= RING_SIZE) return std::nullopt;
    return static_cast<int>(value);
}

// Null for a refused file, whose reason lies in result.problem and not in an error number; the
// caller words that case itself.
const char* readFailure(const DataFileReadResult& result) {
    switch (result.status) {
        case DataFileReadStatus::Refused: return nullptr;
        case DataFileReadStatus::CannotOpen:
        case DataFileReadStatus::CannotRead: return std::strerror(result.error);
        case DataFileReadStatus::Loaded: break;
    }
    return "read failed";
}

}  // namespace

// Help and version act as soon as they are met: a mistake to their right goes unseen, one to their
// left is reported instead.
int runExportTool(int argc, char** argv) {
    Arguments args;
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", TOOL_NAME, programVersion());
            return 0;
        }
        const bool takesValue = arg == "--vcd" || arg == "--csv" || arg == "--png" || arg == "--at";
        if (takesValue || arg == "--invert") {
            // Only option names are remembered here; a second data file is caught further down by
            // capturePath being set.
            for (const std::string& s : seen)
                if (s == arg) return usageError("%s given twice", argv[i]);
            seen.emplace_back(arg);
        }
        // Must come before the branches below, which read argv[++i] without a check of their own.
        // The value is taken whatever it looks like: "--vcd --csv" names an output file "--csv".
        if (takesValue && i + 1 >= argc) return usageError("%s needs a value", argv[i]);
        if (arg == "--vcd") {
            args.outputs.push_back({std::make_unique<VcdWriter>(), argv[++i]});
        } else if (arg == "--csv") {
            args.outputs.push_back({std::make_unique<CsvWriter>(), argv[++i]});
        } else if (arg == "--png") {
            args.pngPath = static_cast<int>(args.outputs.size());
            // Holds the PNG's place in the output order. Its writer cannot be made yet, since --at
            // and --invert may still follow.
            args.outputs.push_back({nullptr, argv[++i]});
        } else if (arg == "--at") {
            args.at = parseIndex(argv[++i]);
            if (!args.at) return usageError("--at takes a sample index 0..8191, not '%s'", argv[i]);
        } else if (arg == "--invert") {
            // A lone "-" is one character long, so it passes the next test and is taken as a file
            // name, not an option.
            args.invert = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '%s'", argv[i]);
        } else if (!args.capturePath.empty()) {
            return usageError("one data file at a time, not also '%s'", argv[i]);
        } else {
            args.capturePath = arg;
        }
    }
    if (args.capturePath.empty()) return usageError("%s", "no data file given");
    if (args.outputs.empty()) return usageError("%s", "no output asked for (--vcd, --csv or --png)");
    if ((args.at || args.invert) && !args.pngPath) return usageError("%s", "--at and --invert go with --png");
    // Fills the slot left null during parsing; the render loop calls each writer without a null
    // test.
    if (args.pngPath) args.outputs[static_cast<std::size_t>(*args.pngPath)].writer = makePngExport(args.at, args.invert);

    DataFileContents contents;
    const DataFileReadResult read = readDataFile(args.capturePath, contents);
    if (read.status != DataFileReadStatus::Loaded) {
        const char* reason = readFailure(read);
        if (reason != nullptr) std::fprintf(stderr, "%s: %s: %s\n", TOOL_NAME, args.capturePath.c_str(), reason);
        else
            std::fprintf(stderr, "%s: %s: not a ZAP data file: %s\n", TOOL_NAME, args.capturePath.c_str(),
                         dataFileProblemText(read.problem));
        return 1;
    }
    const ExportCapture capture = exportCaptureOf(contents);

    // Everything is rendered before the first file is touched.
    std::vector<std::string> rendered(args.outputs.size());
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        std::string error;
        // rendered[k] belongs to outputs[k]; the replacing loop relies on the same index.
        if (!args.outputs[k].writer->write(capture, rendered[k], error)) {
            std::fprintf(stderr, "%s: %s: cannot make %s: %s\n", TOOL_NAME, args.outputs[k].path.c_str(),
                         args.outputs[k].writer->name(), error.c_str());
            return 1;
        }
    }
    for (std::size_t k = 0; k < args.outputs.size(); ++k) {
        const std::string& path = args.outputs[k].path;
        // Files are replaced in command line order, and the first failure ends the run. The
        // message takes its reason from errno, so no call that may change errno belongs between
        // the two.
        const ReplaceResult result = replaceFile(path, rendered[k]);
        if (result != ReplaceResult::Replaced) {
            std::fprintf(stderr, "%s: %s: cannot %s: %s\n", TOOL_NAME, path.c_str(),
                         result == ReplaceResult::CannotCreate ? "create" : "write", std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

}  // namespace zap

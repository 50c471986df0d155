#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "export/export_writer.h"
#include "model/channel_names.h"

namespace zap {

// What the picture writers take from the command line; the text formats
// ignore it.
struct WriterOptions {
    std::optional<int> leftIndex;  // --at
    bool invert = false;           // --invert
    std::optional<int> zoom;       // --zoom, a level of the timing view
    std::optional<int> marker;     // --marker
    // The configuration's channel names, for the text formats' headers.
    std::optional<ChannelNames> channelNames;
};

// An option that only means something with its writer, e.g. --png's --at.
struct WriterOption {
    const char* option;     // "--at"
    const char* valueKind;  // "INDEX", or null for a flag
    const char* help;
    // Takes the value (null for a flag); false when it is not one the
    // option takes, with the usage error's text in complaint.
    bool (*apply)(WriterOptions& options, const char* value, const char*& complaint);
};

// One output format as a command line offers it: `--vcd FILE` and so on.
struct WriterEntry {
    const char* option;    // "--vcd"
    const char* fileKind;  // "FILE"
    const char* help;      // one line for --help
    std::span<const WriterOption> options;
    // The usage error when one of options is given without the writer.
    const char* optionsWithoutWriter;
    std::unique_ptr<ExportWriter> (*make)(const WriterOptions& options);
};

// Every format, in the order --help lists them.
std::span<const WriterEntry> exportWriters();

// The writer an option such as "--csv" names, or null.
const WriterEntry* findExportWriter(std::string_view option);

// The writer whose own option this is (--at: --png), and that option.
struct WriterOptionMatch {
    const WriterEntry* writer = nullptr;
    const WriterOption* option = nullptr;
};
WriterOptionMatch findWriterOption(std::string_view option);

}  // namespace zap

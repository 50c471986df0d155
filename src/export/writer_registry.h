#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/annotations_writer.h"
#include "export/export_writer.h"
#include "model/annotation.h"
#include "model/channel_names.h"

namespace zap {

// What the picture writers take from the command line; the text formats
// ignore it.
struct WriterOptions {
    std::optional<SampleIndex> leftIndex;  // --at
    bool invert = false;                   // --invert
    std::optional<int> zoom;               // --zoom, a level of the timing view
    std::optional<SampleIndex> marker;     // --marker
    // The configuration's channel names, for the text formats' headers.
    std::optional<ChannelNames> channelNames;
    std::string decoderSetting;  // --decode
    // --annotations-format: tab-separated rows with a header, or the older
    // space-separated lines.
    AnnotationsFormat annotationsFormat = AnnotationsFormat::Table;
    // What the program's decoding of decoderSetting gave, before the writers
    // are made (decoding is a layer above the writers): the annotations, or
    // why there are none.
    const Annotations* annotations = nullptr;
    std::string decodeProblem;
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
    // One of options the writer cannot do without, or null.
    const char* requiredOption;
    std::unique_ptr<ExportWriter> (*make)(const WriterOptions& options);
};

// The usage error of an --at or --marker index past a capture of this many
// samples, or empty.
std::string writerIndexProblem(const WriterOptions& options, SampleIndex sampleCount);

// Every format, in the order --help lists them.
std::span<const WriterEntry> exportWriters();

// The writer an option such as "--csv" names, or null.
const WriterEntry* findExportWriter(std::string_view option);

// The first writer whose own option this is (--at: --png), and that option;
// an option may belong to more than one (--decode).
struct WriterOptionMatch {
    const WriterEntry* writer = nullptr;
    const WriterOption* option = nullptr;
};
WriterOptionMatch findWriterOption(std::string_view option);
// Whether writer lists option among its own.
bool writerTakesOption(const WriterEntry& writer, std::string_view option);

// The usage error, if any, of a command line that gave these writers' own
// options (each with the first writer listing it) and asked for these
// writers: an option that none of them takes, or a writer without an
// option it cannot do without. Empty when there is none.
std::string writerOptionsProblem(std::span<const WriterOptionMatch> given, std::span<const WriterEntry* const> asked);

// Each writer's own option once, in the order the writers list them, for a
// command's help.
std::vector<const WriterOption*> distinctWriterOptions();

}  // namespace zap

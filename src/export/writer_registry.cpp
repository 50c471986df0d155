/*
 * Holds the table of export formats, each with its command line option, the further options that
 * go with it and a function that builds its writer. Lookups by option name lead to a function that
 * parses a value into WriterOptions; writerOptionsProblem checks that the options fit the formats
 * asked for. The builders copy from WriterOptions, so it has to be complete, decoded annotations
 * included, before one is called. The lookups, the option list and the error texts are derived
 * from the table, so a new format mostly means a new entry.
 */
#include "export/writer_registry.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/annotations_writer.h"
#include "export/csv_writer.h"
#include "export/png_export.h"
#include "export/session_writer.h"
#include "export/vcd_writer.h"
#include "views/timing_zoom.h"

namespace zap {

namespace {

// Any sample index; one past the capture's end is refused when the capture is known.
std::optional<SampleIndex> parseSampleIndex(const char* text) {
    // strtoll sets errno on overflow but never clears it, so a stale value would refuse a good
    // number. The end checks refuse an empty text and trailing characters such as "12x".
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0) return std::nullopt;
    return static_cast<SampleIndex>(value);
}

// The complaint is set in any case and matters only with a false result. Its one %s stands for the
// refused value. Only an empty setting is refused here; what the text says is not checked.
bool takeDecoderSetting(WriterOptions& options, const char* value, const char*& complaint) {
    options.decoderSetting = value;
    complaint = "--decode takes a decoder setting such as uart:rx=3:baudrate=300, not '%s'";
    return !options.decoderSetting.empty();
}

constexpr const char* DECODE_HELP = "decoders as ID:NAME=VALUE:..., ',' between, '>' stacks";

// The table below refers to this array and does not copy it, so it must last as long as the
// program. The same holds for the PNG options.
const std::array<WriterOption, 2> ANNOTATION_OPTIONS{{
    {"--decode", "DECODERS", DECODE_HELP, takeDecoderSetting},
    {"--annotations-format", "FORMAT", "table (tab-separated, a header) or sigrok (the older space-separated lines)",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         complaint = "--annotations-format takes table or sigrok, not '%s'";
         if (std::strcmp(value, "table") == 0) options.annotationsFormat = AnnotationsFormat::Table;
         else if (std::strcmp(value, "sigrok") == 0) options.annotationsFormat = AnnotationsFormat::Sigrok;
         else return false;
         return true;
     }},
}};

// A level as the timing view shows it: "1:16", "2:1", "1:4096".
std::optional<int> parseZoomLevel(const char* text) {
    // Compares with the texts the view itself uses, so the spelling must match exactly. A level
    // too coarse for the capture is accepted here and brought into range by the PNG writer.
    for (int level = FINEST_ZOOM; level <= LAST_ZOOM; ++level)
        if (std::strcmp(text, zoomLevelText(level)) == 0) return level;
    return std::nullopt;
}

const std::array<WriterOption, 5> PNG_OPTIONS{{
    {"--at", "INDEX", "the timing view's left sample index (0 the first) instead",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         // A failed parse stores an empty value, which is then also the result, so a bad index
         // never lingers in the options.
         options.leftIndex = parseSampleIndex(value);
         complaint = "--at takes a sample index (0 the first), not '%s'";
         return options.leftIndex.has_value();
     }},
    {"--zoom", "LEVEL", "the zoom level as the timing view shows it, 8:1 to 1:16 and on (opening 2:1)",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         options.zoom = parseZoomLevel(value);
         complaint = "--zoom takes a level 8:1, 4:1, 2:1, 1:1, 1:2, 1:4, 1:8 or 1:16, not '%s' (a longer capture has 1:32 and on)";
         return options.zoom.has_value();
     }},
    {"--marker", "INDEX", "the timing view's marker on this sample index (0 the first), with its row",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         options.marker = parseSampleIndex(value);
         complaint = "--marker takes a sample index (0 the first), not '%s'";
         return options.marker.has_value();
     }},
    {"--invert", nullptr, "white traces on black, as on the screen",
     [](WriterOptions& options, const char*, const char*&) {
         // Takes no value, so there is nothing to refuse and the complaint is left alone.
         options.invert = true;
         return true;
     }},
    {"--decode", "DECODERS", DECODE_HELP, takeDecoderSetting},
}};

// The order matters: findWriterOption returns the first format that has an option, and messages
// name formats in this order.
const std::array<WriterEntry, 5> WRITERS{{
    {"--vcd", "FILE", "value change dump of every channel over the valid samples", {}, nullptr, nullptr,
     [](const WriterOptions& options) -> std::unique_ptr<ExportWriter> {
         return std::make_unique<VcdWriter>(options.channelNames);
     }},
    {"--csv", "FILE", "one row a sample: index, clock, time in ms, data, each channel", {}, nullptr, nullptr,
     [](const WriterOptions& options) -> std::unique_ptr<ExportWriter> {
         return std::make_unique<CsvWriter>(options.channelNames);
     }},
    {"--png", "FILE", "the 640x200 timing view, around the trigger", PNG_OPTIONS,
     "--zoom, --marker, --at and --invert go with --png", nullptr,
     [](const WriterOptions& options) { return makePngExport(options); }},
    {"--sr", "FILE", "a sigrok session file of the valid samples, for sigrok-cli and PulseView", {}, nullptr, nullptr,
     [](const WriterOptions& options) -> std::unique_ptr<ExportWriter> {
         return std::make_unique<SessionWriter>(options.channelNames);
     }},
    {"--annotations", "FILE", "a row an annotation: samples, ms from the trigger, decoder, row, text (tab-separated)",
     ANNOTATION_OPTIONS, "--decode goes with --annotations or --png", "--decode",
     [](const WriterOptions& options) -> std::unique_ptr<ExportWriter> {
         return std::make_unique<AnnotationsWriter>(options.annotations, options.decodeProblem, options.annotationsFormat);
     }},
}};

}  // namespace

// The span points into the static table, so entries taken from it stay valid for the whole run.
std::span<const WriterEntry> exportWriters() { return WRITERS; }

// Runs once the capture is known, since parsing cannot tell how many samples there are. With 1000
// samples, "--marker 1000" gives "--marker takes a sample index 0..999, not '1000'". If both
// indexes are too large, --at is the one reported.
std::string writerIndexProblem(const WriterOptions& options, SampleIndex sampleCount) {
    const struct {
        const char* option;
        std::optional<SampleIndex> index;
    } indexes[] = {{"--at", options.leftIndex}, {"--marker", options.marker}};
    for (const auto& given : indexes)
        if (given.index && *given.index >= sampleCount)
            return std::string(given.option) + " takes a sample index 0.." + std::to_string(sampleCount - 1) + ", not '" +
                   std::to_string(*given.index) + "'";
    return {};
}

// Null when no format has that option, so callers must test the result.
const WriterEntry* findExportWriter(std::string_view option) {
    for (const WriterEntry& entry : WRITERS)
        if (option == entry.option) return &entry;
    return nullptr;
}

bool writerTakesOption(const WriterEntry& writer, std::string_view option) {
    for (const WriterOption& own : writer.options)
        if (option == own.option) return true;
    return false;
}

// First each given option must belong to at least one format asked for, then each format must have
// the option it requires. Empty means the combination fits.
std::string writerOptionsProblem(std::span<const WriterOptionMatch> given, std::span<const WriterEntry* const> asked) {
    for (const WriterOptionMatch& own : given) {
        bool taken = false;
        for (const WriterEntry* writer : asked) taken = taken || writerTakesOption(*writer, own.option->option);
        if (taken) continue;
        std::string owners;
        // Collects the formats that would take the option. With only --csv asked for, --decode
        // gives "--decode goes with --png or --annotations", while --zoom has a single owner and
        // gets that format's own sentence.
        for (const WriterEntry& writer : WRITERS)
            if (writerTakesOption(writer, own.option->option)) owners += (owners.empty() ? "" : " or ") + std::string(writer.option);
        if (owners == own.writer->option) return own.writer->optionsWithoutWriter;
        return std::string(own.option->option) + " goes with " + owners;
    }
    // This is where --annotations without --decode is refused, with "--annotations needs
    // --decode".
    for (const WriterEntry* writer : asked) {
        if (writer->requiredOption == nullptr) continue;
        bool named = false;
        for (const WriterOptionMatch& own : given) named = named || std::string_view(own.option->option) == writer->requiredOption;
        if (!named) return std::string(writer->option) + " needs " + writer->requiredOption;
    }
    return {};
}

// An option shared by formats is listed once, from the first format that has it: --decode comes
// from --png and is skipped at --annotations. The pointers lead into the static tables and stay
// valid.
std::vector<const WriterOption*> distinctWriterOptions() {
    std::vector<const WriterOption*> options;
    for (const WriterEntry& writer : WRITERS)
        for (const WriterOption& own : writer.options) {
            bool listed = false;
            // Compared as string_view, since == on two char pointers would compare addresses, not
            // texts.
            for (const WriterOption* earlier : options) listed = listed || std::string_view(earlier->option) == own.option;
            if (!listed) options.push_back(&own);
        }
    return options;
}

// For a shared option the match names only its first format. For --decode that is enough, as both
// entries parse with the same function and writerOptionsProblem looks up all owners by name.
WriterOptionMatch findWriterOption(std::string_view option) {
    for (const WriterEntry& entry : WRITERS)
        for (const WriterOption& own : entry.options)
            if (option == own.option) return {&entry, &own};
    // An option that no format has gives an empty match.
    return {};
}

}  // namespace zap

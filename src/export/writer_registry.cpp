#include "export/writer_registry.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/csv_writer.h"
#include "export/png_export.h"
#include "export/vcd_writer.h"
#include "views/timing_zoom.h"

namespace zap {

namespace {

std::optional<int> parseSampleIndex(const char* text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value >= RING_SIZE) return std::nullopt;
    return static_cast<int>(value);
}

// A level as the timing view shows it: "1:16", "2:1".
std::optional<int> parseZoomLevel(const char* text) {
    for (int level = FINEST_ZOOM; level <= COARSEST_ZOOM; ++level)
        if (std::strcmp(text, zoomLevelText(level)) == 0) return level;
    return std::nullopt;
}

const std::array<WriterOption, 4> PNG_OPTIONS{{
    {"--at", "INDEX", "the timing view's left sample index (0..8191) instead",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         options.leftIndex = parseSampleIndex(value);
         complaint = "--at takes a sample index 0..8191, not '%s'";
         return options.leftIndex.has_value();
     }},
    {"--zoom", "LEVEL", "the zoom level as the timing view shows it, 8:1 to 1:16 (opening 2:1)",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         options.zoom = parseZoomLevel(value);
         complaint = "--zoom takes a level 8:1, 4:1, 2:1, 1:1, 1:2, 1:4, 1:8 or 1:16, not '%s'";
         return options.zoom.has_value();
     }},
    {"--marker", "INDEX", "the timing view's marker on this sample index (0..8191), with its row",
     [](WriterOptions& options, const char* value, const char*& complaint) {
         options.marker = parseSampleIndex(value);
         complaint = "--marker takes a sample index 0..8191, not '%s'";
         return options.marker.has_value();
     }},
    {"--invert", nullptr, "white traces on black, as on the screen",
     [](WriterOptions& options, const char*, const char*&) {
         options.invert = true;
         return true;
     }},
}};

const std::array<WriterEntry, 3> WRITERS{{
    {"--vcd", "FILE", "value change dump of ch0..ch4 over the valid samples", {}, nullptr,
     [](const WriterOptions& options) -> std::unique_ptr<ExportWriter> {
         return std::make_unique<VcdWriter>(options.channelNames);
     }},
    {"--csv", "FILE", "one row a sample: index, clock, time in ms, data, ch0..ch4", {}, nullptr,
     [](const WriterOptions& options) -> std::unique_ptr<ExportWriter> {
         return std::make_unique<CsvWriter>(options.channelNames);
     }},
    {"--png", "FILE", "the 640x200 timing view, around the trigger", PNG_OPTIONS,
     "--zoom, --marker, --at and --invert go with --png",
     [](const WriterOptions& options) { return makePngExport(options); }},
}};

}  // namespace

std::span<const WriterEntry> exportWriters() { return WRITERS; }

const WriterEntry* findExportWriter(std::string_view option) {
    for (const WriterEntry& entry : WRITERS)
        if (option == entry.option) return &entry;
    return nullptr;
}

WriterOptionMatch findWriterOption(std::string_view option) {
    for (const WriterEntry& entry : WRITERS)
        for (const WriterOption& own : entry.options)
            if (option == own.option) return {&entry, &own};
    return {};
}

}  // namespace zap

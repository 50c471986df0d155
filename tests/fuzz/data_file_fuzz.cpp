// The data file decoder and the export writers on any bytes: a file that
// decodes must encode back to its own bytes (reserved area zeroed), and the
// writers must take every capture the decoder lets through.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "export/csv_writer.h"
#include "export/vcd_writer.h"
#include "files/data_file_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zap::DataFileContents contents;
    if (zap::decodeDataFile(std::span<const std::uint8_t>(data, size), contents) != zap::DataFileProblem::None) return 0;

    std::array<std::uint8_t, zap::DATA_FILE_SIZE> image{};
    zap::encodeDataFile(contents, image);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool reserved = i >= zap::DATA_FILE_RESERVED_OFFSET && i < zap::DATA_FILE_HEADER_SIZE;
        if (image[i] != (reserved ? 0 : data[i])) std::abort();
    }

    const zap::ExportCapture capture = zap::exportCaptureOf(contents);
    std::string vcd, csv, error;
    if (!zap::VcdWriter().write(capture, vcd, error) || vcd.empty() || vcd.back() != '\n') std::abort();
    if (!zap::CsvWriter().write(capture, csv, error)) std::abort();
    const int rows = capture.hasSamples() ? contents.lastIndex - contents.firstIndex + 1 : 0;
    int lines = 0;
    for (char c : csv) lines += c == '\n';
    if (lines != rows + 1) std::abort();
    return 0;
}

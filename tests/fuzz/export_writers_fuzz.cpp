// The VCD and CSV writers on every capture the decoder lets through: read
// back, each gives every sample of the valid range with its five levels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "export/csv_writer.h"
#include "export/vcd_writer.h"
#include "files/data_file_codec.h"
#include "support/export_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zap::DataFileContents contents;
    if (zap::decodeDataFile(std::span<const std::uint8_t>(data, size), contents) != zap::DataFileProblem::None) return 0;
    const zap::Capture& capture = contents.capture;

    std::string vcd, csv, error;
    if (!zap::VcdWriter().write(capture, vcd, error)) {
        std::fprintf(stderr, "VCD writer refused a capture that loads: %s\n", error.c_str());
        std::abort();
    }
    if (const std::string difference = zap::testing::vcdDifference(vcd, capture); !difference.empty()) {
        std::fprintf(stderr, "VCD: %s\n", difference.c_str());
        std::abort();
    }
    if (!zap::CsvWriter().write(capture, csv, error)) std::abort();
    if (const std::string difference = zap::testing::csvDifference(csv, capture); !difference.empty()) {
        std::fprintf(stderr, "CSV: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/capture.h"
#include "model/capture_settings.h"

namespace zap {

// The data file: a 512-byte header (seven fields, then reserved zeros) and
// the 8192 sample words, all little-endian, 16,896 bytes in all.
inline constexpr std::size_t DATA_FILE_HEADER_SIZE = 512;
inline constexpr std::size_t DATA_FILE_RESERVED_OFFSET = 16;
inline constexpr std::size_t DATA_FILE_RESERVED_SIZE = 496;
inline constexpr std::size_t DATA_FILE_SIZE = DATA_FILE_HEADER_SIZE + 2 * RING_SIZE;

enum class DataFileProblem {
    None,
    TooShort,
    BadClockSelect,
    BadFirstIndex,
    BadLastIndex,
    BadClockRate,
};

// The lowest and highest clockRate that timer counts 65535 and 1 give.
float lowestClockRate();
float highestClockRate();

// A capture with the settings a data file keeps beside it.
struct DataFileContents {
    CaptureSettings settings;
    Capture capture;
    bool operator==(const DataFileContents&) const = default;
};

// Whether the data file can hold the capture whole: the timer's 8192
// samples of the port's 5 channels, clock 0 among them (anywhere but 4094
// kept behind the extension marker). Anything else goes to a format
// without those bounds.
bool fitsDataFile(const Capture& capture);

// The settings' header fields and the capture's samples, range and
// extensions; the capture must fit.
void encodeDataFile(const CaptureSettings& settings, const Capture& capture, std::span<std::uint8_t, DATA_FILE_SIZE> image);
inline void encodeDataFile(const DataFileContents& contents, std::span<std::uint8_t, DATA_FILE_SIZE> image) {
    encodeDataFile(contents.settings, contents.capture, image);
}

// Decodes the first DATA_FILE_SIZE bytes; later bytes are ignored. The
// capture's time base is the timer's at the file's rate and clock code. On
// a problem contents is left untouched.
DataFileProblem decodeDataFile(std::span<const std::uint8_t> bytes, DataFileContents& contents);

// A short reason in lower case, e.g. "clock code outside 3..7".
const char* dataFileProblemText(DataFileProblem problem);

}  // namespace zap

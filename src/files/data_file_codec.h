#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/capture.h"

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

void encodeDataFile(const Capture& capture, std::span<std::uint8_t, DATA_FILE_SIZE> image);

// Decodes the first DATA_FILE_SIZE bytes; later bytes are ignored. The
// sample period is derived from the rate and clock code. On a problem
// capture is left untouched.
DataFileProblem decodeDataFile(std::span<const std::uint8_t> bytes, Capture& capture);

// A short reason in lower case, e.g. "clock code outside 3..7".
const char* dataFileProblemText(DataFileProblem problem);

}  // namespace zap

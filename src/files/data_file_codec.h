#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/analyzer_state.h"

namespace zap {

// The data file: a 512-byte header (seven fields, then reserved zeros) and
// the 8192 sample words, all little-endian, 16,896 bytes in all.
inline constexpr std::size_t DATA_FILE_HEADER_SIZE = 512;
inline constexpr std::size_t DATA_FILE_RESERVED_OFFSET = 16;
inline constexpr std::size_t DATA_FILE_RESERVED_SIZE = 496;
inline constexpr std::size_t DATA_FILE_SIZE = DATA_FILE_HEADER_SIZE + 2 * RING_SIZE;

// What a data file holds, in the state's own types.
struct DataFileContents {
    float clockRate = 0.0f;
    std::int16_t clockSelect = 0;
    std::uint16_t triggerPattern = 0;
    std::uint16_t triggerDontCare = 0;
    std::int16_t triggerHoldClocks = 0;
    std::int16_t firstIndex = 0;
    std::int16_t lastIndex = 0;
    std::array<std::uint16_t, RING_SIZE> samples{};

    bool operator==(const DataFileContents&) const = default;
};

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

void encodeDataFile(const DataFileContents& contents, std::span<std::uint8_t, DATA_FILE_SIZE> image);

// Decodes the first DATA_FILE_SIZE bytes; later bytes are ignored. On a
// problem contents is left untouched.
DataFileProblem decodeDataFile(std::span<const std::uint8_t> bytes, DataFileContents& contents);

// A short reason in lower case, e.g. "clock code outside 3..7".
const char* dataFileProblemText(DataFileProblem problem);

DataFileContents dataFileContentsOf(const AnalyzerState& state);
// Replaces the seven header fields and the samples; nothing else.
void storeDataFileContents(const DataFileContents& contents, AnalyzerState& state);

}  // namespace zap

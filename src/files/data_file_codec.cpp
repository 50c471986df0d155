#include "files/data_file_codec.h"

#include <bit>
#include <cmath>

namespace zap {

namespace {

constexpr std::size_t CLOCK_RATE_OFFSET = 0;
constexpr std::size_t CLOCK_SELECT_OFFSET = 4;
constexpr std::size_t TRIGGER_PATTERN_OFFSET = 6;
constexpr std::size_t TRIGGER_DONT_CARE_OFFSET = 8;
constexpr std::size_t TRIGGER_HOLD_CLOCKS_OFFSET = 10;
constexpr std::size_t FIRST_INDEX_OFFSET = 12;
constexpr std::size_t LAST_INDEX_OFFSET = 14;

static_assert(DATA_FILE_RESERVED_OFFSET + DATA_FILE_RESERVED_SIZE == DATA_FILE_HEADER_SIZE);
static_assert(DATA_FILE_SIZE == 16896);

void putWord(std::span<std::uint8_t> image, std::size_t offset, std::uint16_t value) {
    image[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putLong(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
    putWord(image, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    putWord(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t getWord(std::span<const std::uint8_t> image, std::size_t offset) {
    return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

std::uint32_t getLong(std::span<const std::uint8_t> image, std::size_t offset) {
    return static_cast<std::uint32_t>(getWord(image, offset)) | (static_cast<std::uint32_t>(getWord(image, offset + 2)) << 16);
}

std::int16_t getSignedWord(std::span<const std::uint8_t> image, std::size_t offset) {
    return std::bit_cast<std::int16_t>(getWord(image, offset));
}

bool isSampleIndex(std::int16_t index) { return index >= 0 && index < RING_SIZE; }

}  // namespace

float lowestClockRate() { return clockRateForDivisor(0xFFFF); }
float highestClockRate() { return clockRateForDivisor(1); }

void encodeDataFile(const Capture& contents, std::span<std::uint8_t, DATA_FILE_SIZE> image) {
    putLong(image, CLOCK_RATE_OFFSET, std::bit_cast<std::uint32_t>(contents.clockRate));
    putWord(image, CLOCK_SELECT_OFFSET, std::bit_cast<std::uint16_t>(contents.clockSelect));
    putWord(image, TRIGGER_PATTERN_OFFSET, contents.triggerPattern);
    putWord(image, TRIGGER_DONT_CARE_OFFSET, contents.triggerDontCare);
    putWord(image, TRIGGER_HOLD_CLOCKS_OFFSET, std::bit_cast<std::uint16_t>(contents.triggerHoldClocks));
    putWord(image, FIRST_INDEX_OFFSET, std::bit_cast<std::uint16_t>(contents.firstIndex));
    putWord(image, LAST_INDEX_OFFSET, std::bit_cast<std::uint16_t>(contents.lastIndex));
    for (std::size_t i = 0; i < DATA_FILE_RESERVED_SIZE; ++i) image[DATA_FILE_RESERVED_OFFSET + i] = 0;
    for (std::size_t i = 0; i < contents.samples.size(); ++i) putWord(image, DATA_FILE_HEADER_SIZE + 2 * i, contents.samples[i]);
}

DataFileProblem decodeDataFile(std::span<const std::uint8_t> bytes, Capture& contents) {
    if (bytes.size() < DATA_FILE_SIZE) return DataFileProblem::TooShort;
    const float clockRate = std::bit_cast<float>(getLong(bytes, CLOCK_RATE_OFFSET));
    const std::int16_t clockSelect = getSignedWord(bytes, CLOCK_SELECT_OFFSET);
    const std::int16_t firstIndex = getSignedWord(bytes, FIRST_INDEX_OFFSET);
    const std::int16_t lastIndex = getSignedWord(bytes, LAST_INDEX_OFFSET);
    // NaN fails both comparisons, infinities and zero fail one.
    if (!(clockRate >= lowestClockRate() && clockRate <= highestClockRate())) return DataFileProblem::BadClockRate;
    if (!isClockCode(clockSelect)) return DataFileProblem::BadClockSelect;
    if (!isSampleIndex(firstIndex)) return DataFileProblem::BadFirstIndex;
    if (!isSampleIndex(lastIndex)) return DataFileProblem::BadLastIndex;

    contents.clockRate = clockRate;
    contents.clockSelect = clockSelect;
    contents.triggerPattern = getWord(bytes, TRIGGER_PATTERN_OFFSET);
    contents.triggerDontCare = getWord(bytes, TRIGGER_DONT_CARE_OFFSET);
    contents.triggerHoldClocks = getSignedWord(bytes, TRIGGER_HOLD_CLOCKS_OFFSET);
    contents.firstIndex = firstIndex;
    contents.lastIndex = lastIndex;
    for (std::size_t i = 0; i < contents.samples.size(); ++i) contents.samples[i] = getWord(bytes, DATA_FILE_HEADER_SIZE + 2 * i);
    updateSamplePeriod(contents);
    return DataFileProblem::None;
}

const char* dataFileProblemText(DataFileProblem problem) {
    switch (problem) {
        case DataFileProblem::None: return "valid";
        case DataFileProblem::TooShort: return "shorter than the 16896 bytes of a data file";
        case DataFileProblem::BadClockSelect: return "clock code outside 3..7";
        case DataFileProblem::BadFirstIndex: return "first sample index outside 0..8191";
        case DataFileProblem::BadLastIndex: return "last sample index outside 0..8191";
        case DataFileProblem::BadClockRate: return "clock rate that no timer count gives";
    }
    return "unknown problem";
}

}  // namespace zap

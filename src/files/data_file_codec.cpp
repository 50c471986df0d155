/*
 * Converts a capture to and from the fixed little-endian image of a data file. Encoding and
 * decoding share the offsets below and the small word helpers, so a layout change has to fit both
 * directions. Trigger edges, the no-trigger flag and late samples go into the otherwise zero
 * reserved bytes, and only when a capture has some. Decoding checks the size, clock rate, clock
 * code and both indexes before it stores anything, while damaged or unknown extension data never
 * causes a refusal.
 */
#include "files/data_file_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace zap {

namespace {

// The clock rate takes four bytes, the bits of a float; the other fields take two each, which ends
// the header fields at byte 16.
constexpr std::size_t CLOCK_RATE_OFFSET = 0;
constexpr std::size_t CLOCK_SELECT_OFFSET = 4;
constexpr std::size_t TRIGGER_PATTERN_OFFSET = 6;
constexpr std::size_t TRIGGER_DONT_CARE_OFFSET = 8;
constexpr std::size_t TRIGGER_HOLD_CLOCKS_OFFSET = 10;
constexpr std::size_t FIRST_INDEX_OFFSET = 12;
constexpr std::size_t LAST_INDEX_OFFSET = 14;

// The extensions in the reserved bytes, present only behind the marker, so
// that the all-zero bytes of older files mean "none".
constexpr std::array<std::uint8_t, 4> EXTENSION_MARKER = {'Z', 'A', 'P', 'X'};
constexpr std::size_t EXTENSION_MARKER_OFFSET = DATA_FILE_RESERVED_OFFSET;
constexpr std::size_t EXTENSION_VERSION_OFFSET = 20;
constexpr std::size_t EXTENSION_FLAGS_OFFSET = 21;
constexpr std::size_t TRIGGER_RISING_OFFSET = 22;
constexpr std::size_t TRIGGER_FALLING_OFFSET = 23;
constexpr std::size_t LATE_COUNT_OFFSET = 24;
constexpr std::size_t LATE_MARK_COUNT_OFFSET = 26;
constexpr std::size_t LATE_MARKS_OFFSET = 28;
// (512 - 28) / 2 leaves room for 242 marks of two bytes each.
constexpr std::size_t LATE_MARKS_MAX = (DATA_FILE_HEADER_SIZE - LATE_MARKS_OFFSET) / 2;
constexpr std::uint8_t EXTENSION_VERSION = 1;
constexpr std::uint8_t FLAG_NO_TRIGGER = 0x01;
constexpr std::uint8_t EDGE_CHANNELS = 0x1F;

static_assert(DATA_FILE_RESERVED_OFFSET + DATA_FILE_RESERVED_SIZE == DATA_FILE_HEADER_SIZE);
static_assert(DATA_FILE_SIZE == 16896);

// The low byte goes first: 0x1234 is stored as 0x34, 0x12.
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

// Reinterprets the bits, so a stored 0xFFFF reads as -1 and the index check can refuse it.
std::int16_t getSignedWord(std::span<const std::uint8_t> image, std::size_t offset) {
    return std::bit_cast<std::int16_t>(getWord(image, offset));
}

bool isSampleIndex(std::int16_t index) { return index >= 0 && index < RING_SIZE; }

// When all of these are at their defaults no marker is written, and the reserved bytes stay zero.
bool hasExtensions(const Capture& contents) {
    return contents.noTrigger || contents.triggerRising != 0 || contents.triggerFalling != 0 ||
           contents.lateSampleCount != 0 || contents.lateSamples.any();
}

void putExtensions(const Capture& contents, std::span<std::uint8_t> image) {
    for (std::size_t i = 0; i < EXTENSION_MARKER.size(); ++i) image[EXTENSION_MARKER_OFFSET + i] = EXTENSION_MARKER[i];
    image[EXTENSION_VERSION_OFFSET] = EXTENSION_VERSION;
    image[EXTENSION_FLAGS_OFFSET] = contents.noTrigger ? FLAG_NO_TRIGGER : 0;
    image[TRIGGER_RISING_OFFSET] = contents.triggerRising;
    image[TRIGGER_FALLING_OFFSET] = contents.triggerFalling;
    putWord(image, LATE_COUNT_OFFSET, contents.lateSampleCount);
    // As many of the marks as fit, from the first sample on.
    std::uint16_t listed = 0;
    // With 300 late samples only the 242 lowest indexes are listed. lateSampleCount is stored
    // separately, so the total survives even when marks are left out.
    for (std::size_t i = 0; i < contents.lateSamples.size() && listed < LATE_MARKS_MAX; ++i) {
        if (!contents.lateSamples.test(i)) continue;
        putWord(image, LATE_MARKS_OFFSET + 2 * listed, static_cast<std::uint16_t>(i));
        ++listed;
    }
    // Written after the loop because only then is the number of listed marks known.
    putWord(image, LATE_MARK_COUNT_OFFSET, listed);
}

// Clears the fields first, so that both early returns leave "none" and not values contents held
// before.
void getExtensions(std::span<const std::uint8_t> image, Capture& contents) {
    contents.noTrigger = false;
    contents.triggerRising = 0;
    contents.triggerFalling = 0;
    contents.lateSampleCount = 0;
    contents.lateSamples.reset();
    for (std::size_t i = 0; i < EXTENSION_MARKER.size(); ++i)
        if (image[EXTENSION_MARKER_OFFSET + i] != EXTENSION_MARKER[i]) return;
    // An extension of another version is ignored and the rest of the file still loads.
    if (image[EXTENSION_VERSION_OFFSET] != EXTENSION_VERSION) return;
    contents.noTrigger = (image[EXTENSION_FLAGS_OFFSET] & FLAG_NO_TRIGGER) != 0;
    contents.triggerRising = image[TRIGGER_RISING_OFFSET] & EDGE_CHANNELS;
    // A channel marked for both edges counts as rising only: rising 0x03 with falling 0x06 leaves
    // falling 0x04. Bits beyond the five channels are dropped.
    contents.triggerFalling = image[TRIGGER_FALLING_OFFSET] & EDGE_CHANNELS & ~contents.triggerRising;
    contents.lateSampleCount = std::min<std::uint16_t>(getWord(image, LATE_COUNT_OFFSET), RING_SIZE);
    // The count comes from the file, so it is capped before it bounds the loop; otherwise reads
    // could run past the header into the samples.
    const std::size_t listed = std::min<std::size_t>(getWord(image, LATE_MARK_COUNT_OFFSET), LATE_MARKS_MAX);
    for (std::size_t k = 0; k < listed; ++k) {
        const std::uint16_t index = getWord(image, LATE_MARKS_OFFSET + 2 * k);
        // An index outside the ring is skipped without rejecting the file.
        if (index < RING_SIZE) contents.lateSamples.set(index);
    }
}

}  // namespace

// The divisor is a 16-bit timer count, so the largest count gives the lowest rate and a count of 1
// the highest. decodeDataFile accepts just the range between them.
float lowestClockRate() { return clockRateForDivisor(0xFFFF); }
float highestClockRate() { return clockRateForDivisor(1); }

// Writes the values as they are, without range checks; those are made when decoding.
void encodeDataFile(const Capture& contents, std::span<std::uint8_t, DATA_FILE_SIZE> image) {
    putLong(image, CLOCK_RATE_OFFSET, std::bit_cast<std::uint32_t>(contents.clockRate));
    putWord(image, CLOCK_SELECT_OFFSET, std::bit_cast<std::uint16_t>(contents.clockSelect));
    putWord(image, TRIGGER_PATTERN_OFFSET, contents.triggerPattern);
    putWord(image, TRIGGER_DONT_CARE_OFFSET, contents.triggerDontCare);
    putWord(image, TRIGGER_HOLD_CLOCKS_OFFSET, std::bit_cast<std::uint16_t>(contents.triggerHoldClocks));
    putWord(image, FIRST_INDEX_OFFSET, std::bit_cast<std::uint16_t>(contents.firstIndex));
    putWord(image, LAST_INDEX_OFFSET, std::bit_cast<std::uint16_t>(contents.lastIndex));
    // Zeroing comes before putExtensions, which fills only the bytes it needs and relies on the
    // rest being zero already.
    for (std::size_t i = 0; i < DATA_FILE_RESERVED_SIZE; ++i) image[DATA_FILE_RESERVED_OFFSET + i] = 0;
    if (hasExtensions(contents)) putExtensions(contents, image);
    for (std::size_t i = 0; i < contents.samples.size(); ++i) putWord(image, DATA_FILE_HEADER_SIZE + 2 * i, contents.samples[i]);
}

DataFileProblem decodeDataFile(std::span<const std::uint8_t> bytes, Capture& contents) {
    // This check also covers every fixed offset read below, so the helpers need no bounds checks
    // of their own.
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

    // All refusals are behind this point, so contents is never left half filled.
    contents.clockRate = clockRate;
    contents.clockSelect = clockSelect;
    contents.triggerPattern = getWord(bytes, TRIGGER_PATTERN_OFFSET);
    contents.triggerDontCare = getWord(bytes, TRIGGER_DONT_CARE_OFFSET);
    contents.triggerHoldClocks = getSignedWord(bytes, TRIGGER_HOLD_CLOCKS_OFFSET);
    contents.firstIndex = firstIndex;
    contents.lastIndex = lastIndex;
    for (std::size_t i = 0; i < contents.samples.size(); ++i) contents.samples[i] = getWord(bytes, DATA_FILE_HEADER_SIZE + 2 * i);
    getExtensions(bytes, contents);
    // Has to follow the clock rate and clock code, from which the period is derived.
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
    // Reached only by a value outside the enumeration, as each named problem returns above.
    return "unknown problem";
}

}  // namespace zap

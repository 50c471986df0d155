/*
 * Turns settings and a capture into the fixed 16,896-byte image and back. Encoding writes the
 * header fields, clears the reserved bytes, adds the marked extensions when there is something to
 * keep, then the samples. Decoding checks the header before it touches its output, builds the
 * capture from the sample words and only then lays the extensions over it. The put and get
 * functions share one set of offsets, so a change to one side needs the same change to the other.
 */
#include "files/data_file_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "acquire/status_lines.h"

namespace zap {

namespace {

// The seven fields fill bytes 0 to 15 without a gap, and the reserved area starts at 16. Moving
// one would make existing files decode wrongly.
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
// Two bytes a mark: (512 - 28) / 2 = 242 marks.
constexpr std::size_t LATE_MARKS_MAX = (DATA_FILE_HEADER_SIZE - LATE_MARKS_OFFSET) / 2;
constexpr std::uint8_t EXTENSION_VERSION = 1;
constexpr std::uint8_t FLAG_NO_TRIGGER = 0x01;
// The acquisition block, the header's last 16 bytes, when the flag says so:
// the trigger's place and the pulse-width trigger. The late marks then stop
// before it, so a reader that knows only the marks reads them as before.
constexpr std::uint8_t FLAG_ACQUISITION_BLOCK = 0x02;
constexpr std::size_t ACQUISITION_BLOCK_OFFSET = DATA_FILE_HEADER_SIZE - 16;
constexpr std::size_t TRIGGER_INDEX_OFFSET = ACQUISITION_BLOCK_OFFSET;
constexpr std::size_t PULSE_CHANNEL_OFFSET = ACQUISITION_BLOCK_OFFSET + 2;
constexpr std::size_t PULSE_FORM_OFFSET = ACQUISITION_BLOCK_OFFSET + 3;
constexpr std::size_t PULSE_WIDTH_OFFSET = ACQUISITION_BLOCK_OFFSET + 4;
// Lies outside the channel range, so getAcquisitionBlock leaves the pulse trigger unset.
constexpr std::uint8_t NO_PULSE_CHANNEL = 0xFF;
constexpr std::uint8_t PULSE_LOW = 0x01;
constexpr std::uint8_t PULSE_LONGER = 0x02;
constexpr std::uint8_t PULSE_IN_NANOSECONDS = 0x04;
// With the block at byte 496 the room shrinks to (496 - 28) / 2 = 234 marks.
constexpr std::size_t LATE_MARKS_MAX_BESIDE_BLOCK = (ACQUISITION_BLOCK_OFFSET - LATE_MARKS_OFFSET) / 2;
constexpr std::uint8_t EDGE_CHANNELS = 0x1F;

static_assert(DATA_FILE_RESERVED_OFFSET + DATA_FILE_RESERVED_SIZE == DATA_FILE_HEADER_SIZE);
static_assert(DATA_FILE_SIZE == 16896);

// Low byte first whatever the host's order: 0x1234 is stored as 0x34, 0x12. Neither this nor the
// readers check the offset against the span.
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

// The high word is widened before the shift; as a promoted int, a value of 0x8000 or more would
// run into the sign bit.
std::uint32_t getLong(std::span<const std::uint8_t> image, std::size_t offset) {
    return static_cast<std::uint32_t>(getWord(image, offset)) | (static_cast<std::uint32_t>(getWord(image, offset + 2)) << 16);
}

// Keeps the bit pattern, so 0xFFFF comes back as -1 and the index checks can refuse it.
std::int16_t getSignedWord(std::span<const std::uint8_t> image, std::size_t offset) {
    return std::bit_cast<std::int16_t>(getWord(image, offset));
}

bool isSampleIndex(std::int16_t index) { return index >= 0 && index < RING_SIZE; }

// The block is needed when clock 0 is not at its usual index or a pulse trigger sits on one of the
// port's channels; a pulse on a higher channel is not kept.
bool hasAcquisitionBlock(const CaptureSettings& settings, const Capture& capture) {
    return capture.clockOrigin != TRIGGER_INDEX || (settings.pulse.used() && settings.pulse.channel < CHANNEL_COUNT);
}

// When this is false the reserved bytes stay zero, and getExtensions falls back to the same
// defaults for want of a marker.
bool hasExtensions(const CaptureSettings& settings, const Capture& capture) {
    return capture.noTrigger || (settings.triggerRising & EDGE_CHANNELS) != 0 || (settings.triggerFalling & EDGE_CHANNELS) != 0 ||
           capture.late.any() || hasAcquisitionBlock(settings, capture);
}

// Fills 12 of the block's 16 bytes; the last four keep the zeros encodeDataFile wrote.
void putAcquisitionBlock(const CaptureSettings& settings, const Capture& capture, std::span<std::uint8_t> image) {
    putWord(image, TRIGGER_INDEX_OFFSET, static_cast<std::uint16_t>(capture.clockOrigin));
    const PulseTrigger& pulse = settings.pulse;
    // The block may be there for the trigger's place alone; the pulse fields then say none, with
    // channel 0xFF and zero form and width.
    const bool kept = pulse.used() && pulse.channel < CHANNEL_COUNT;
    image[PULSE_CHANNEL_OFFSET] = kept ? static_cast<std::uint8_t>(pulse.channel) : NO_PULSE_CHANNEL;
    // A low pulse longer than a width in nanoseconds gives 1 | 2 | 4 = 7.
    image[PULSE_FORM_OFFSET] = kept ? static_cast<std::uint8_t>((pulse.low ? PULSE_LOW : 0) | (pulse.longer ? PULSE_LONGER : 0) |
                                                                (pulse.inTime ? PULSE_IN_NANOSECONDS : 0))
                                    : 0;
    const std::uint64_t width = kept ? pulse.width : 0;
    putLong(image, PULSE_WIDTH_OFFSET, static_cast<std::uint32_t>(width & 0xFFFFFFFF));
    putLong(image, PULSE_WIDTH_OFFSET + 4, static_cast<std::uint32_t>(width >> 32));
}

// Relies on getExtensions having set the defaults: a trigger index of 8192 or more leaves
// TRIGGER_INDEX in place, and a bad channel or zero width leaves the pulse trigger unset.
void getAcquisitionBlock(std::span<const std::uint8_t> image, CaptureSettings& settings, Capture& capture) {
    const std::uint16_t trigger = getWord(image, TRIGGER_INDEX_OFFSET);
    if (trigger < RING_SIZE) capture.clockOrigin = trigger;
    const std::uint8_t channel = image[PULSE_CHANNEL_OFFSET];
    const std::uint64_t width = getLong(image, PULSE_WIDTH_OFFSET) | (static_cast<std::uint64_t>(getLong(image, PULSE_WIDTH_OFFSET + 4)) << 32);
    if (channel >= CHANNEL_COUNT || width == 0) return;
    const std::uint8_t form = image[PULSE_FORM_OFFSET];
    settings.pulse.channel = channel;
    settings.pulse.low = (form & PULSE_LOW) != 0;
    settings.pulse.longer = (form & PULSE_LONGER) != 0;
    settings.pulse.inTime = (form & PULSE_IN_NANOSECONDS) != 0;
    settings.pulse.width = width;
}

void putExtensions(const CaptureSettings& settings, const Capture& capture, std::span<std::uint8_t> image) {
    for (std::size_t i = 0; i < EXTENSION_MARKER.size(); ++i) image[EXTENSION_MARKER_OFFSET + i] = EXTENSION_MARKER[i];
    image[EXTENSION_VERSION_OFFSET] = EXTENSION_VERSION;
    const bool block = hasAcquisitionBlock(settings, capture);
    image[EXTENSION_FLAGS_OFFSET] =
        static_cast<std::uint8_t>((capture.noTrigger ? FLAG_NO_TRIGGER : 0) | (block ? FLAG_ACQUISITION_BLOCK : 0));
    image[TRIGGER_RISING_OFFSET] = static_cast<std::uint8_t>(settings.triggerRising & EDGE_CHANNELS);
    image[TRIGGER_FALLING_OFFSET] = static_cast<std::uint8_t>(settings.triggerFalling & EDGE_CHANNELS);
    // The count is kept apart from the marks, whose list may be cut short below, and is capped at
    // what a word holds.
    putWord(image, LATE_COUNT_OFFSET, static_cast<std::uint16_t>(std::min<std::uint64_t>(capture.late.count, 0xFFFF)));
    // As many of the marks as fit, from the first sample on.
    std::uint16_t listed = 0;
    const std::size_t room = block ? LATE_MARKS_MAX_BESIDE_BLOCK : LATE_MARKS_MAX;
    for (const SampleIndex index : capture.late.marks) {
        if (listed >= room) break;
        // Skipped marks take no slot, so the stored list has no gaps.
        if (index < 0 || index >= RING_SIZE) continue;
        putWord(image, LATE_MARKS_OFFSET + 2 * listed, static_cast<std::uint16_t>(index));
        ++listed;
    }
    putWord(image, LATE_MARK_COUNT_OFFSET, listed);
    if (block) putAcquisitionBlock(settings, capture, image);
}

// Sets each extension value to its default first, so a return at the marker or version check means
// none rather than leftovers from an earlier decode.
void getExtensions(std::span<const std::uint8_t> image, CaptureSettings& settings, Capture& capture) {
    capture.noTrigger = false;
    settings.triggerRising = 0;
    settings.triggerFalling = 0;
    capture.late = {};
    settings.pulse = PulseTrigger{};
    capture.clockOrigin = TRIGGER_INDEX;
    for (std::size_t i = 0; i < EXTENSION_MARKER.size(); ++i)
        if (image[EXTENSION_MARKER_OFFSET + i] != EXTENSION_MARKER[i]) return;
    if (image[EXTENSION_VERSION_OFFSET] != EXTENSION_VERSION) return;
    capture.noTrigger = (image[EXTENSION_FLAGS_OFFSET] & FLAG_NO_TRIGGER) != 0;
    settings.triggerRising = image[TRIGGER_RISING_OFFSET] & EDGE_CHANNELS;
    // A channel marked for both edges counts as rising only: rising 0x03 with falling 0x06 leaves
    // falling 0x04.
    settings.triggerFalling = static_cast<std::uint16_t>(image[TRIGGER_FALLING_OFFSET] & EDGE_CHANNELS & ~settings.triggerRising);
    const bool block = (image[EXTENSION_FLAGS_OFFSET] & FLAG_ACQUISITION_BLOCK) != 0;
    if (block) getAcquisitionBlock(image, settings, capture);
    // The count comes from the file, so it is held to the room there is; a larger one would read
    // the acquisition block or the samples as marks.
    const std::size_t listed =
        std::min<std::size_t>(getWord(image, LATE_MARK_COUNT_OFFSET), block ? LATE_MARKS_MAX_BESIDE_BLOCK : LATE_MARKS_MAX);
    std::vector<SampleIndex> marks;
    for (std::size_t k = 0; k < listed; ++k) {
        const std::uint16_t index = getWord(image, LATE_MARKS_OFFSET + 2 * k);
        if (index < RING_SIZE) marks.push_back(index);
    }
    // unique drops only neighbours, so the sort must come first: 5, 3, 5 becomes 3, 5.
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    capture.late.marks = std::move(marks);
    // The count is not matched against the marks read, only held to the ring: 10000 comes back as
    // 8192.
    capture.late.count = std::min<std::uint16_t>(getWord(image, LATE_COUNT_OFFSET), RING_SIZE);
}

}  // namespace

float lowestClockRate() { return clockRateForDivisor(0xFFFF); }
float highestClockRate() { return clockRateForDivisor(1); }

// encodeDataFile narrows the indices to 16 bits without a check, so their range is settled here.
// The first index may exceed the last, and fewer than five channels also fit.
bool fitsDataFile(const Capture& capture) {
    return capture.timeBase.isTimer() && capture.sampleCount() == RING_SIZE && capture.channelCount <= CHANNEL_COUNT &&
           capture.clockOrigin >= 0 && capture.clockOrigin < RING_SIZE && capture.firstIndex >= 0 && capture.firstIndex < RING_SIZE &&
           capture.lastIndex >= 0 && capture.lastIndex < RING_SIZE;
}

void encodeDataFile(const CaptureSettings& settings, const Capture& capture, std::span<std::uint8_t, DATA_FILE_SIZE> image) {
    // The float's bits are stored as they are: 1.0 becomes 0x3F800000, bytes 00 00 80 3F.
    putLong(image, CLOCK_RATE_OFFSET, std::bit_cast<std::uint32_t>(settings.clockRate));
    putWord(image, CLOCK_SELECT_OFFSET, std::bit_cast<std::uint16_t>(settings.clockSelect));
    putWord(image, TRIGGER_PATTERN_OFFSET, settings.triggerPattern);
    putWord(image, TRIGGER_DONT_CARE_OFFSET, settings.triggerDontCare);
    putWord(image, TRIGGER_HOLD_CLOCKS_OFFSET, std::bit_cast<std::uint16_t>(settings.triggerHoldClocks));
    putWord(image, FIRST_INDEX_OFFSET, std::bit_cast<std::uint16_t>(static_cast<std::int16_t>(capture.firstIndex)));
    putWord(image, LAST_INDEX_OFFSET, std::bit_cast<std::uint16_t>(static_cast<std::int16_t>(capture.lastIndex)));
    // Clears what the caller's buffer held, before the extensions go in; a stale marker would
    // otherwise be read as real.
    for (std::size_t i = 0; i < DATA_FILE_RESERVED_SIZE; ++i) image[DATA_FILE_RESERVED_OFFSET + i] = 0;
    if (hasExtensions(settings, capture)) putExtensions(settings, capture, image);
    // Sample i lands at byte 512 + 2i, so the last, 8191, fills bytes 16894 and 16895.
    for (std::size_t i = 0; i < RING_SIZE; ++i)
        putWord(image, DATA_FILE_HEADER_SIZE + 2 * i, capture.sampleOrZero(static_cast<SampleIndex>(i)));
}

DataFileProblem decodeDataFile(std::span<const std::uint8_t> bytes, DataFileContents& contents) {
    // Must come first, as the reads below do not check their offsets.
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

    // No check can fail from here on, so contents may now be overwritten.
    CaptureSettings& settings = contents.settings;
    settings.clockRate = clockRate;
    settings.clockSelect = clockSelect;
    settings.triggerPattern = getWord(bytes, TRIGGER_PATTERN_OFFSET);
    settings.triggerDontCare = getWord(bytes, TRIGGER_DONT_CARE_OFFSET);
    settings.triggerHoldClocks = getSignedWord(bytes, TRIGGER_HOLD_CLOCKS_OFFSET);
    std::array<std::uint16_t, RING_SIZE> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = getWord(bytes, DATA_FILE_HEADER_SIZE + 2 * i);
    // Replaces the whole capture, so the range and the extensions have to be set after it.
    contents.capture = statusLinesCapture(words, clockRate, clockSelect);
    contents.capture.firstIndex = firstIndex;
    contents.capture.lastIndex = lastIndex;
    getExtensions(bytes, settings, contents.capture);
    return DataFileProblem::None;
}

// The texts are literals, so the pointer stays valid and is not the caller's to free. The last
// return serves a value outside the enum.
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/capture.h"

namespace zap {

// One sample as a row of the state listing and of the timing view's readout.
inline constexpr std::size_t SAMPLE_BITS_TEXT_SIZE = 20;
// Enough for the row of any finite sample period and any capture, so nothing is cut off.
inline constexpr std::size_t SAMPLE_ROW_TEXT_SIZE = 128;
inline constexpr const char* SAMPLE_ROW_FORMAT = "%+5d%+11.3f     %04x   %s";

struct SampleRow {
    std::int16_t clock;  // samples from the trigger sample
    double time;         // milliseconds from the trigger sample
    std::uint16_t data;
};

// The row of the timer's capture: the clock from its trigger place
// (TRIGGER_INDEX unless a pre-trigger share moved it) as 16 bits.
constexpr SampleRow sampleRow(int index, std::uint16_t word, float samplePeriod, int clockOrigin = TRIGGER_INDEX) {
    const auto clock = static_cast<std::int16_t>(index - clockOrigin);
    return SampleRow{clock, static_cast<double>(clock) * static_cast<double>(samplePeriod) / 1000.0, word};
}

// "0000 0000 0001 0011": bits 15..0 in groups of four. Returns the buffer.
char* sampleBitsText(std::uint16_t word, std::span<char, SAMPLE_BITS_TEXT_SIZE> buffer);

// The row of sample index holding word in the timer's capture, without a
// line end. Returns the buffer.
char* sampleRowText(int index, std::uint16_t word, float samplePeriod, std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer,
                    int clockOrigin = TRIGGER_INDEX);

// The columns of a capture's rows. The timer's capture has the fixed
// 47-character row; any other gets a CLOCK column as wide as its clocks,
// TIME in ms with the decimals that tell its samples apart, and DATA and
// the bits as wide as its channels.
struct SampleRowLayout {
    bool timerRow = true;
    int clockWidth = 5;
    int timeWidth = 11;
    int timeDecimals = 3;
    int hexDigits = 4;
    int bits = 16;
    bool operator==(const SampleRowLayout&) const = default;
};
SampleRowLayout sampleRowLayoutFor(const Capture& capture);

// The row of sample index of the capture in its layout. Returns the buffer.
char* sampleRowText(const Capture& capture, const SampleRowLayout& layout, SampleIndex index,
                    std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer);
inline char* sampleRowText(const Capture& capture, SampleIndex index, std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer) {
    return sampleRowText(capture, sampleRowLayoutFor(capture), index, buffer);
}
// The heading above the rows: "CLOCK      TIME      DATA" for the timer's capture.
std::string sampleRowHeading(const SampleRowLayout& layout);

}  // namespace zap

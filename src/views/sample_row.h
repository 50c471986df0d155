#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/capture.h"

namespace zap {

// One sample as a row of the state listing and of the timing view's readout.
inline constexpr std::size_t SAMPLE_BITS_TEXT_SIZE = 20;
// Enough for the row of any finite sample period, so nothing is cut off.
inline constexpr std::size_t SAMPLE_ROW_TEXT_SIZE = 128;
inline constexpr const char* SAMPLE_ROW_FORMAT = "%+5d%+11.3f     %04x   %s";

struct SampleRow {
    std::int16_t clock;  // samples from the trigger sample
    double time;         // milliseconds from the trigger sample
    std::uint16_t data;
};


constexpr SampleRow sampleRow(int index, std::uint16_t word, float samplePeriod) {
    const std::int16_t clock = sampleClock(index);
    return SampleRow{clock, sampleTime(clock, samplePeriod), word};
}

// "0000 0000 0001 0011": bits 15..0 in groups of four. Returns the buffer.
char* sampleBitsText(std::uint16_t word, std::span<char, SAMPLE_BITS_TEXT_SIZE> buffer);

// The row of sample index holding word, without a line end. Returns the buffer.
char* sampleRowText(int index, std::uint16_t word, float samplePeriod, std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer);

}  // namespace zap

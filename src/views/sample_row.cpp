/*
 * Formats a sample as one text line of clock, time, hex word and bits, written into the caller's
 * buffer.
 */
#include "views/sample_row.h"

#include <array>
#include <cstdio>

#include "model/bit_groups.h"

namespace zap {

char* sampleBitsText(std::uint16_t word, std::span<char, SAMPLE_BITS_TEXT_SIZE> buffer) {
    // With 0 as the don't-care bits, each place prints as 0 or 1.
    return bitGroupsText(word, 0, 16, buffer);
}

char* sampleRowText(int index, std::uint16_t word, float samplePeriod, std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer) {
    const SampleRow row = sampleRow(index, word, samplePeriod);
    std::array<char, SAMPLE_BITS_TEXT_SIZE> bits{};
    std::snprintf(buffer.data(), buffer.size(), SAMPLE_ROW_FORMAT, static_cast<int>(row.clock), row.time,
                  static_cast<unsigned>(row.data), sampleBitsText(row.data, bits));
    return buffer.data();
}

}  // namespace zap

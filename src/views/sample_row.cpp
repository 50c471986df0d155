#include "views/sample_row.h"

#include <array>
#include <cstdio>

namespace zap {

char* sampleBitsText(std::uint16_t word, std::span<char, SAMPLE_BITS_TEXT_SIZE> buffer) {
    unsigned mask = 0x8000;
    for (std::size_t p = 0; p < SAMPLE_BITS_TEXT_SIZE - 1; ++p) {
        if (p == 4 || p == 9 || p == 14) {
            buffer[p] = ' ';
            continue;
        }
        buffer[p] = (word & mask) != 0 ? '1' : '0';
        mask >>= 1;
    }
    buffer[SAMPLE_BITS_TEXT_SIZE - 1] = '\0';
    return buffer.data();
}

char* sampleRowText(int index, std::uint16_t word, float samplePeriod, std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer) {
    const SampleRow row = sampleRow(index, word, samplePeriod);
    std::array<char, SAMPLE_BITS_TEXT_SIZE> bits{};
    std::snprintf(buffer.data(), buffer.size(), SAMPLE_ROW_FORMAT, static_cast<int>(row.clock), row.time,
                  static_cast<unsigned>(row.data), sampleBitsText(row.data, bits));
    return buffer.data();
}

}  // namespace zap

/*
 * Writes a bit pattern as grouped text: blanks first, so the gaps between groups are already
 * there, then one character per bit.
 */
#include "model/bit_groups.h"

namespace zap {

char* bitGroupsText(std::uint16_t bits, std::uint16_t dontCare, int bitCount, std::span<char> buffer) {
    const std::size_t length = bitGroupsLength(bitCount);
    for (std::size_t p = 0; p < length; ++p) buffer[p] = ' ';
    for (int k = 0; k < bitCount; ++k) {
        // With 8 bits, k = 4 tests mask 0x08 and writes at position 5, just past the space.
        const unsigned mask = 1u << (bitCount - 1 - k);
        char& cell = buffer[static_cast<std::size_t>(bitGroupsPosition(k))];
        if ((dontCare & mask) != 0) cell = 'X';
        else cell = (bits & mask) != 0 ? '1' : '0';
    }
    buffer[length] = '\0';
    return buffer.data();
}

}  // namespace zap

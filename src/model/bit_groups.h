#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zap {

// Text positions of bitCount bits, most significant first, in groups of
// four with one space between groups: "0000 0001 X1X1".
constexpr std::size_t bitGroupsLength(int bitCount) {
    return static_cast<std::size_t>(bitCount + (bitCount - 1) / 4);
}
// Where the bit that is k-th from the top stands.
constexpr int bitGroupsPosition(int k) { return k + k / 4; }

// The low bitCount bits as 0 and 1, X where dontCare has the bit set, into
// buffer (at least bitGroupsLength + 1 long). Returns the buffer.
char* bitGroupsText(std::uint16_t bits, std::uint16_t dontCare, int bitCount, std::span<char> buffer);

}  // namespace zap

#pragma once

#include <cstdint>
#include <functional>

#include "platform/console/key_words.h"

namespace zap {

// Edits the low bitCount bits of a pattern and don't-care word in place on
// the screen, where bitGroupsText drew them at column, row: 0, 1 and X set
// the bit under the cursor and step right, Left and Right move, Enter ends.
// The words change with each key, as the screens have always shown them.
// With edges, the low edges->bitCount bits also take R and F (rising,
// falling): the mark goes into rising or falling and the level after the edge
// into the words; 0, 1 and X on such a bit clear its mark.
struct EdgeMarks {
    std::uint16_t& rising;
    std::uint16_t& falling;
    int bitCount;
};
// Keys it has no use for go to otherKey, with the bit under the cursor
// (bitCount - 1 for the leftmost place); the cursor goes back afterwards.
using OtherBitKey = std::function<void(KeyWord key, int bit)>;
void editBits(int column, int row, int bitCount, std::uint16_t& pattern, std::uint16_t& dontCare,
              EdgeMarks* edges = nullptr, const OtherBitKey& otherKey = {});

}  // namespace zap

#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/console/key_bindings.h"

namespace zap {

// What the bit editor's keys do; a screen's table says which keys it
// takes and what its help calls them.
enum class BitKey { Done, Zero, One, DontCare, Rising, Falling, Left, Right, Help, PulseWidth, PretriggerShare };

// Edits the low bitCount bits of a pattern and don't-care word in place on
// the screen, where bitGroupsText drew them at column, row: 0, 1 and X set
// the bit under the cursor and step right, Left and Right move, Enter ends.
// The words change with each key, as the screens have always shown them.
// With edges, the low edges->bitCount bits also take R and F (rising,
// falling): the mark goes into rising or falling and the level after the edge
// into the words; 0, 1 and X on such a bit clear its mark. The keys are
// the screen's table; ? shows it under the title. Returns the action that
// ended the editing: Done, or one of the screen's own that the editor
// leaves to it.
struct EdgeMarks {
    std::uint16_t& rising;
    std::uint16_t& falling;
    int bitCount;
};
// A screen's own actions go to onOther, with the bit under the cursor
// (bitCount - 1 for the leftmost place), and the editing goes on; without
// onOther they end it.
using OtherBitAction = std::function<void(BitKey action, int bit)>;
BitKey editBits(int column, int row, int bitCount, std::uint16_t& pattern, std::uint16_t& dontCare, EdgeMarks* edges,
                std::span<const KeyBinding<BitKey>> keys, std::string_view title, const OtherBitAction& onOther = {});

}  // namespace zap

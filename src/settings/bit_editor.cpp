#include "settings/bit_editor.h"

#include "model/bit_groups.h"
#include "platform/console/console.h"

namespace zap {

void editBits(int column, int row, int bitCount, std::uint16_t& pattern, std::uint16_t& dontCare, EdgeMarks* edges,
              const OtherBitKey& otherKey) {
    int bit = 0;  // from the top
    for (;;) {
        moveCursor(column + bitGroupsPosition(bit), row);
        const KeyWord key = readKey();
        const unsigned character = characterOf(key);
        const auto mask = static_cast<std::uint16_t>(1u << (bitCount - 1 - bit));
        const bool edgeBit = edges != nullptr && bitCount - 1 - bit < edges->bitCount;
        const auto setEdge = [&](std::uint16_t& marks, bool on) {
            if (!edgeBit) return;
            marks = on ? static_cast<std::uint16_t>(marks | mask) : static_cast<std::uint16_t>(marks & ~mask);
        };
        const auto set = [&](bool inPattern, bool ignored, char shown) {
            if (edges != nullptr) {
                setEdge(edges->rising, shown == 'R');
                setEdge(edges->falling, shown == 'F');
            }
            pattern = inPattern ? static_cast<std::uint16_t>(pattern | mask) : static_cast<std::uint16_t>(pattern & ~mask);
            dontCare = ignored ? static_cast<std::uint16_t>(dontCare | mask) : static_cast<std::uint16_t>(dontCare & ~mask);
            putChar(shown);
            if (bit < bitCount - 1) ++bit;
        };
        if (character == characterOf(KEY_ENTER)) return;
        if (character == '0') set(false, false, '0');
        else if (character == '1') set(true, false, '1');
        else if ((character & 0xDF) == 'X') set(true, true, 'X');
        else if (edgeBit && (character & 0xDF) == 'R') set(true, false, 'R');
        else if (edgeBit && (character & 0xDF) == 'F') set(false, false, 'F');
        else if (scanCodeOf(key) == scanCodeOf(KEY_LEFT)) {
            if (bit > 0) --bit;
        } else if (scanCodeOf(key) == scanCodeOf(KEY_RIGHT)) {
            if (bit < bitCount - 1) ++bit;
        } else if (otherKey) {
            otherKey(key, bitCount - 1 - bit);
        }
    }
}

}  // namespace zap

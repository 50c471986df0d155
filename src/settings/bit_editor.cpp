/*
 * Walks a cursor over bits already drawn and writes each change straight into the caller's words,
 * so ending the editing has nothing left to store. Each pass places the cursor, looks the key up
 * in the given table and acts. Changes go through the set lambda, which keeps the pattern, the
 * don't-care word, the edge marks and the character on the screen in step.
 */
#include "settings/bit_editor.h"

#include <vector>

#include "model/bit_groups.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"

namespace zap {

BitKey editBits(int column, int row, int bitCount, std::uint16_t& pattern, std::uint16_t& dontCare, EdgeMarks* edges,
                std::span<const KeyBinding<BitKey>> keys, std::string_view title, const OtherBitAction& onOther) {
    int bit = 0;  // from the top
    for (;;) {
        moveCursor(column + bitGroupsPosition(bit), row);
        const KeyBinding<BitKey>* entry = findKeyBinding(keys, readKey());
        if (entry == nullptr) continue;
        // bit counts from the left, the mask from the low end: with bitCount 8, bit 0 gives 0x80
        // and bit 7 gives 0x01.
        const auto mask = static_cast<std::uint16_t>(1u << (bitCount - 1 - bit));
        // With bitCount 8 and edges->bitCount 5, the places 3 to 7 take edges, which are bits 4 to
        // 0.
        const bool edgeBit = edges != nullptr && bitCount - 1 - bit < edges->bitCount;
        const auto setEdge = [&](std::uint16_t& marks, bool on) {
            if (!edgeBit) return;
            marks = on ? static_cast<std::uint16_t>(marks | mask) : static_cast<std::uint16_t>(marks & ~mask);
        };
        const auto set = [&](bool inPattern, bool ignored, char shown) {
            // The shown character picks the mark: R sets rising and clears falling, F the reverse,
            // and the others clear both.
            if (edges != nullptr) {
                setEdge(edges->rising, shown == 'R');
                setEdge(edges->falling, shown == 'F');
            }
            pattern = inPattern ? static_cast<std::uint16_t>(pattern | mask) : static_cast<std::uint16_t>(pattern & ~mask);
            dontCare = ignored ? static_cast<std::uint16_t>(dontCare | mask) : static_cast<std::uint16_t>(dontCare & ~mask);
            putChar(shown);
            // On the last bit the cursor stays, so a further key overwrites that bit.
            if (bit < bitCount - 1) ++bit;
        };
        switch (entry->action) {
            case BitKey::Zero: set(false, false, '0'); break;
            case BitKey::One: set(true, false, '1'); break;
            // An ignored bit is set in both words, not just in dontCare.
            case BitKey::DontCare: set(true, true, 'X'); break;
            // Only the bits of channels that take an edge do.
            case BitKey::Rising:
                if (edgeBit) set(true, false, 'R');
                break;
            case BitKey::Falling:
                if (edgeBit) set(false, false, 'F');
                break;
            case BitKey::Left:
                if (bit > 0) --bit;
                break;
            case BitKey::Right:
                if (bit < bitCount - 1) ++bit;
                break;
            case BitKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(keys);
                showKeyHelp(title, lines);
                break;
            }
            case BitKey::Done: return BitKey::Done;
            default:
                // An empty onOther ends the editing with the action.
                if (!onOther) return entry->action;
                onOther(entry->action, bitCount - 1 - bit);
                break;
        }
    }
}

}  // namespace zap

#include "settings/trigger_selection.h"

#include <array>

#include "model/capture.h"
#include "platform/console/console.h"
#include "model/setting_texts.h"

namespace zap {

namespace {

constexpr int TRIGGER_COLUMN = 34;
constexpr int TRIGGER_ROW = 5;
// Position 4 is the space between the two groups of four bits.
constexpr int GROUP_GAP = 4;
constexpr int LAST_POSITION = 8;

struct EditCursor {
    int position = 0;
    std::uint16_t mask = 0x80;

    void stepRight() {
        if (position >= LAST_POSITION) return;
        mask >>= 1;
        if (++position == GROUP_GAP) position = GROUP_GAP + 1;
    }
    void stepLeft() {
        if (position <= 0) return;
        mask = static_cast<std::uint16_t>(mask << 1);
        if (--position == GROUP_GAP) position = GROUP_GAP - 1;
    }
};

}  // namespace

void editTrigger(Capture& capture) {
    clearScreen();
    printFormatted("\n\t\t    ZAP LOGIC ANALYZER TRIGGER SELECTION\n");
    moveCursor(TRIGGER_COLUMN, 4);
    printFormatted("7654 3210");
    moveCursor(TRIGGER_COLUMN, TRIGGER_ROW);
    std::array<char, TRIGGER_TEXT_SIZE> text{};
    printFormatted("%s", triggerText(capture.triggerPattern, capture.triggerDontCare, text));

    EditCursor cursor;
    for (;;) {
        moveCursor(TRIGGER_COLUMN + cursor.position, TRIGGER_ROW);
        const KeyWord key = readKey();
        const unsigned character = key & 0x00FF;
        const unsigned scanCode = key >> 8;
        const auto mask = cursor.mask;
        if (character == 0x0D) return;
        if (character == '0') {
            capture.triggerPattern &= static_cast<std::uint16_t>(~mask);
            capture.triggerDontCare &= static_cast<std::uint16_t>(~mask);
            putChar('0');
            cursor.stepRight();
        } else if (character == '1') {
            capture.triggerPattern |= mask;
            capture.triggerDontCare &= static_cast<std::uint16_t>(~mask);
            putChar('1');
            cursor.stepRight();
        } else if ((character & 0xDF) == 0x58) {
            capture.triggerPattern |= mask;
            capture.triggerDontCare |= mask;
            putChar('X');
            cursor.stepRight();
        } else if (scanCode == 0x4B) {
            cursor.stepLeft();
        } else if (scanCode == 0x4D) {
            cursor.stepRight();
        }
    }
}

}  // namespace zap

#include "views/pattern_search.h"

#include <algorithm>
#include <array>

#include "platform/console/console.h"

namespace zap {

namespace {

constexpr int PATTERN_COLUMN = 30;
constexpr int PATTERN_ROW = 5;
constexpr int LAST_EDIT_POSITION = 18;

constexpr bool isGapPosition(int position) { return position == 4 || position == 9 || position == 14; }

struct PatternEditor {
    std::uint16_t searchPattern = 0xFFFF;
    std::uint16_t searchDontCare = 0xFFFF;
    std::uint16_t editBit = 0x8000;
    int editPosition = 0;

    void stepRight() {
        if (editPosition >= LAST_EDIT_POSITION) return;
        editBit = static_cast<std::uint16_t>(editBit >> 1);
        if (isGapPosition(++editPosition)) ++editPosition;
    }
    void stepLeft() {
        if (editPosition <= 0) return;
        editBit = static_cast<std::uint16_t>(editBit << 1);
        if (isGapPosition(--editPosition)) --editPosition;
    }
    void setDigit(bool inPattern, bool dontCare, char shown) {
        searchPattern = inPattern ? (searchPattern | editBit) : (searchPattern & ~editBit);
        searchDontCare = dontCare ? (searchDontCare | editBit) : (searchDontCare & ~editBit);
        putChar(shown);
        stepRight();
    }
    void placeCursor() const { moveCursor(PATTERN_COLUMN + editPosition, PATTERN_ROW); }
};

void editPattern(PatternEditor& editor) {
    for (;;) {
        const KeyWord key = readKey();
        const int character = key & 0x00FF;
        const int scanCode = key >> 8;
        if (character == 0x0D) return;
        if (character == '0') editor.setDigit(false, false, '0');
        else if (character == '1') editor.setDigit(true, false, '1');
        else if ((character & 0xDF) == 'X') editor.setDigit(true, true, 'X');
        else if (scanCode == 0x4B) editor.stepLeft();
        else if (scanCode == 0x4D) editor.stepRight();
        editor.placeCursor();
    }
}

// A key without a character comes from getChar as 0 and then its scan code;
// the scan code is taken too, so Insert (0x52) does not count as R.
int readCharacterKey() {
    for (;;) {
        const int c = getChar();
        if (c != 0) return c;
        getChar();
    }
}

void waitForAnyKey() {
    if (getChar() == 0) getChar();
}

SearchDirection askDirection() {
    moveCursor(20, 8);
    printFormatted("Search Forward or Reverse (F/R)?");
    for (;;) {
        const int c = readCharacterKey() & 0xDF;
        if (c == 'F') return SearchDirection::Forward;
        if (c == 'R') return SearchDirection::Reverse;
    }
}

}  // namespace

char* patternText(std::uint16_t searchPattern, std::uint16_t searchDontCare, std::span<char, PATTERN_TEXT_SIZE> buffer) {
    unsigned mask = 0x8000;
    for (std::size_t p = 0; p < PATTERN_TEXT_SIZE - 1; ++p) {
        if (isGapPosition(static_cast<int>(p))) {
            buffer[p] = ' ';
            continue;
        }
        if ((searchDontCare & mask) != 0) buffer[p] = 'X';
        else buffer[p] = (searchPattern & mask) != 0 ? '1' : '0';
        mask >>= 1;
    }
    buffer[PATTERN_TEXT_SIZE - 1] = '\0';
    return buffer.data();
}

std::optional<std::int16_t> findMatchingSample(std::span<const std::uint16_t, RING_SIZE> samples, int startIndex,
                                               int firstIndex, int lastIndex, std::uint16_t searchPattern,
                                               std::uint16_t searchDontCare, SearchDirection direction) {
    auto matches = [&](int i) { return sampleMatches(samples[static_cast<std::size_t>(i)], searchPattern, searchDontCare); };
    if (direction == SearchDirection::Forward) {
        const int end = std::min(lastIndex, RING_SIZE - 1);
        for (int i = std::max(startIndex, 0); i <= end; ++i)
            if (matches(i)) return static_cast<std::int16_t>(i);
    } else {
        const int end = std::max(firstIndex, 0);
        for (int i = std::min(startIndex, RING_SIZE - 1); i >= end; --i)
            if (matches(i)) return static_cast<std::int16_t>(i);
    }
    return std::nullopt;
}

std::int16_t searchSamples(const Capture& capture, std::int16_t startIndex) {
    PatternEditor editor;
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER DATA SEARCH\n");
    moveCursor(PATTERN_COLUMN, 4);
    printFormatted("FEDC BA98 7654 3210");
    moveCursor(PATTERN_COLUMN, PATTERN_ROW);
    std::array<char, PATTERN_TEXT_SIZE> text{};
    printFormatted("%s", patternText(editor.searchPattern, editor.searchDontCare, text));
    editor.placeCursor();

    editPattern(editor);
    const SearchDirection direction = askDirection();

    const auto found = findMatchingSample(capture.samples, startIndex, capture.firstIndex, capture.lastIndex,
                                          editor.searchPattern, editor.searchDontCare, direction);
    if (found) return *found;
    printFormatted("\nNOT FOUND - press any key\n");
    waitForAnyKey();
    return startIndex;
}

}  // namespace zap

/*
 * Drives the console functions with scripted keys and checks both what they return and what they
 * leave on the text screen. Keys queued on a ScriptedConsole are taken by readKey, getChar,
 * readWord or readLineWord, and the echo is then read back through textScreen(). Rows and columns
 * count from 1 on a screen of 80 by 25. The order of calls matters, because getChar and readWord
 * both keep leftovers for the next call.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/console/console.h"
#include "support/scripted_console.h"

namespace zap {
namespace {

class ConsoleModelTest : public ::testing::Test {
protected:
    ScriptedConsole console;
    TextScreen& screen() { return textScreen(); }
};

TEST_F(ConsoleModelTest, TabsNewlinesAndScrolling) {
    // Tab stops lie 8 columns apart: three tabs put A in column 25, and the next one moves from
    // column 26 to 33, which leaves 7 blanks before B.
    printFormatted("\t\t\tA\tB\n");
    EXPECT_EQ(screen().rowText(1), std::string(24, ' ') + "A" + std::string(7, ' ') + "B");
    EXPECT_EQ(screen().cursorRow(), 2);
    clearScreen();
    for (int i = 1; i <= 26; ++i) printFormatted("\nline %d", i);
    EXPECT_EQ(screen().rowText(1), "line 2");
    EXPECT_EQ(screen().rowText(25), "line 26");
}

TEST_F(ConsoleModelTest, MoveCursorIgnoresPositionsOffTheScreen) {
    moveCursor(10, 5);
    // Each pair breaks one bound by one. The cursor must stay where it was, not be clamped to the
    // edge.
    for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
        moveCursor(c, r);
        EXPECT_EQ(screen().cursorColumn(), 10);
        EXPECT_EQ(screen().cursorRow(), 5);
    }
    putChar('Z');
    EXPECT_EQ(screen().at(10, 5), 'Z');
    EXPECT_EQ(screen().cursorColumn(), 11);
}

// Writing column 80 of row 25 must not scroll by itself, or the x's would turn up on row 24.
TEST_F(ConsoleModelTest, FullBottomRowDoesNotScroll) {
    moveCursor(1, 25);
    printFormatted("%s", std::string(80, 'x').c_str());
    EXPECT_EQ(screen().rowText(25), std::string(80, 'x'));
    EXPECT_EQ(screen().rowText(24), "");
}

// A key without a character takes two getChar calls: 0 first, then the scan code, 0x3B for F1 and
// 0x3C for F2. A caller that stops at the 0 gets the scan code as its next character.
TEST_F(ConsoleModelTest, GetCharSplitsKeysWithoutACharacter) {
    console.keys({KEY_F1, keyWordForChar('a'), KEY_F2});
    EXPECT_EQ(getChar(), 0);
    EXPECT_TRUE(keyReady());
    EXPECT_EQ(getChar(), 0x3B);
    EXPECT_EQ(getChar(), 'a');
    EXPECT_EQ(getChar(), 0);
    // readKey does not see the pending scan code; getChar still has it.
    console.key(KEY_ENTER);
    EXPECT_EQ(readKey(), KEY_ENTER);
    EXPECT_EQ(getChar(), 0x3C);
    EXPECT_FALSE(keyReady());
}

// Asking twice shows that keyReady only looks: the one key is still there for readKey, and gone
// after it.
TEST_F(ConsoleModelTest, KeyReadyDoesNotLoseTheKey) {
    console.key(keyWordForChar('q'));
    EXPECT_TRUE(keyReady());
    EXPECT_TRUE(keyReady());
    EXPECT_EQ(readKey(), keyWordForChar('q'));
    EXPECT_FALSE(keyReady());
}

// The blank lines are echoed as well, so the words stand on row 3. The second call gets its word
// from the line already typed, with no further keys needed.
TEST_F(ConsoleModelTest, ReadWordSkipsBlankLinesAndKeepsTheRest) {
    std::array<char, WORD_BUFFER_SIZE> word{};
    console.type("\n   \nfirst  second\n");
    readWord(word);
    EXPECT_STREQ(word.data(), "first");
    readWord(word);
    EXPECT_STREQ(word.data(), "second");
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(screen().rowText(3), "first  second");
}

TEST_F(ConsoleModelTest, ReadWordEditsWithBackspace) {
    std::array<char, WORD_BUFFER_SIZE> word{};
    // From column 75, a to f fill the row and g and h wrap to row 2. Four Backspaces must
    // therefore cross back over the row's edge before XY goes into columns 79 and 80.
    moveCursor(75, 1);
    console.type("abcdefgh");
    console.keys({KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE});
    console.type("XY\n");
    readWord(word);
    EXPECT_STREQ(word.data(), "abcdXY");
    EXPECT_EQ(screen().rowText(1), std::string(74, ' ') + "abcdXY");
    EXPECT_EQ(screen().rowText(2), "");
}

TEST_F(ConsoleModelTest, ReadWordKeepsAtMost127Characters) {
    std::array<char, WORD_BUFFER_SIZE> word{};
    console.type(std::string(200, 'w') + "\n");
    readWord(word);
    EXPECT_EQ(std::string(word.data()), std::string(127, 'w'));
}

TEST_F(ConsoleModelTest, ReadWordTakesCharactersBeyondAsciiAsTyped) {
    struct Case {
        const char* name;
        std::string typed;  // \b is Backspace
        std::string word;
        std::string echo;
        int cells;  // where the cursor stands after the echo, before Enter
    };
    // A whole UTF-8 character takes one cell and one Backspace, whatever its length in bytes.
    // Bytes that form no character take a cell each: C3, x, E2, 82, y make five.
    const Case cases[] = {
        {"Latin", "caf\xc3\xa9.DAT\n", "caf\xc3\xa9.DAT", "caf\xc3\xa9.DAT", 8},
        {"three and four bytes", "\xe6\x97\xa5\xf0\x9f\x98\x80x\n", "\xe6\x97\xa5\xf0\x9f\x98\x80x", "\xe6\x97\xa5\xf0\x9f\x98\x80x", 3},
        {"Backspace takes a whole character", "caf\xc3\xa9\b\b\xc3\xa8\n", "ca\xc3\xa8", "ca\xc3\xa8", 3},
        {"Backspace over four bytes", "a\xf0\x9f\x98\x80\bb\n", "ab", "ab", 2},
        {"8-bit bytes kept one by one", "\xe9t\xe9x\n", "\xe9t\xe9x", "\xe9t\xe9x", 4},
        {"sequence broken off", "\xc3x\xe2\x82y\n", "\xc3x\xe2\x82y", "\xc3x\xe2\x82y", 5},
        {"Backspace drops a sequence not yet whole", "a\xe2\x82\bb\n", "ab", "ab", 2},
        {"overlong form kept as bytes", "\xc0\xaf\n", "\xc0\xaf", "\xc0\xaf", 2},
        {"blank ends the word", "\xc3\xa9 \xc3\xa8\n", "\xc3\xa9", "\xc3\xa9 \xc3\xa8", 3},
    };
    for (const Case& c : cases) {
        ScriptedConsole fresh;
        std::array<char, WORD_BUFFER_SIZE> word{};
        // Without its Enter the line never completes, so readWord runs out of keys and throws.
        // That leaves the cursor right behind the echo, where the cells can be counted.
        const std::string line = c.typed.substr(0, c.typed.size() - 1);
        fresh.type(line);
        EXPECT_THROW(readWord(word), ConsoleClosed) << c.name;
        EXPECT_EQ(screen().rowText(1), c.echo) << c.name;
        EXPECT_EQ(screen().cursorColumn(), c.cells + 1) << c.name;

        // A new console starts again on an empty screen and is the one now read from, so the same
        // keys can be typed once more, this time with Enter.
        ScriptedConsole again;
        again.type(c.typed);
        readWord(word);
        EXPECT_EQ(std::string(word.data()), c.word) << c.name;
    }
}

TEST_F(ConsoleModelTest, ReadWordKeepsAtMost127BytesAndNoHalfCharacter) {
    const std::string e = "\xc3\xa9";
    struct Case {
        std::string typed;
        std::string word;
    };
    // The limit counts bytes, and a character that does not fit is dropped whole: after 126 w's
    // the two bytes of e would make 128. The x typed after it still fits as byte 127.
    const Case cases[] = {
        {std::string(125, 'w') + e + "\n", std::string(125, 'w') + e},
        {std::string(126, 'w') + e + "\n", std::string(126, 'w')},
        {std::string(126, 'w') + e + "x\n", std::string(126, 'w') + "x"},
        {std::string(63, 'w') + e + e + std::string(70, 'y') + "\n", std::string(63, 'w') + e + e + std::string(60, 'y')},
    };
    for (const Case& c : cases) {
        ScriptedConsole fresh;
        std::array<char, WORD_BUFFER_SIZE> word{};
        fresh.type(c.typed);
        readWord(word);
        EXPECT_EQ(std::string(word.data()), c.word) << c.typed.size();
    }
}

TEST_F(ConsoleModelTest, ACharacterBeyondAsciiIsOneKeyForTheScreens) {
    // A whole character arrives as one key that carries its first byte, so C3 A9 reads as 0x00C3
    // and the A9 is not seen. The C3 at the end has nothing to complete it and must not swallow
    // the F1 behind it.
    console.type("\xc3\xa9x\xe2\x82\xacy\xa9z\xc3");
    console.key(KEY_F1);
    EXPECT_EQ(readKey(), 0x00C3);
    EXPECT_EQ(readKey(), keyWordForChar('x'));
    EXPECT_EQ(getChar(), 0xE2);
    EXPECT_EQ(getChar(), 'y');
    // Bytes that are no whole character stay keys of their own.
    EXPECT_EQ(readKey(), 0x00A9);
    EXPECT_EQ(readKey(), keyWordForChar('z'));
    EXPECT_EQ(readKey(), 0x00C3);
    EXPECT_EQ(readKey(), KEY_F1);
}

// Unlike readWord, this drops what follows the first word on the line. Esc returns false with an
// empty word, and what was typed before it does not leak into the next call.
TEST_F(ConsoleModelTest, ReadLineWordTakesOneLineAndDropsItsRest) {
    struct Case {
        const char* name;
        std::string typed;  // \x1b is Esc, \b Backspace
        bool entered;
        std::string word;
    };
    const Case cases[] = {
        {"a pasted line of two names", "A.DAT B.DAT\n", true, "A.DAT"},
        {"blank lines do not end it", "\n  \t\n  NAMED.DAT  \n", true, "NAMED.DAT"},
        {"edited", "AB\bC\n", true, "AC"},
        {"Esc gives it up", "HALF\x1b", false, ""},
        {"Esc after a blank line", "\n\x1b", false, ""},
    };
    for (const Case& c : cases) {
        ScriptedConsole fresh;
        for (const char ch : c.typed) {
            if (ch == '\x1b') fresh.key(KEY_ESC);
            else if (ch == '\b') fresh.key(KEY_BACKSPACE);
            else fresh.type(std::string(1, ch));
        }
        fresh.type("NEXT.DAT\n");
        std::array<char, WORD_BUFFER_SIZE> word{};
        // Filled with a visible character, so an empty word after Esc proves that readLineWord
        // wrote the terminator itself.
        word.fill('#');
        EXPECT_EQ(readLineWord(word), c.entered) << c.name;
        EXPECT_EQ(std::string(word.data()), c.word) << c.name;
        // The next prompt reads the next line, not the rest of this one.
        EXPECT_TRUE(readLineWord(word)) << c.name;
        EXPECT_EQ(std::string(word.data()), "NEXT.DAT") << c.name;
        EXPECT_EQ(fresh.keysLeft(), 0u) << c.name;
    }
}

// Running out of keys throws instead of waiting forever, and a word without its Enter is not
// handed back half typed.
TEST_F(ConsoleModelTest, WaitingPastTheScriptEndsTheConsole) {
    EXPECT_THROW(readKey(), ConsoleClosed);
    std::array<char, WORD_BUFFER_SIZE> word{};
    console.type("partial");
    EXPECT_THROW(readWord(word), ConsoleClosed);
}

}  // namespace
}  // namespace zap

#include <gtest/gtest.h>

#include <array>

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
    for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
        moveCursor(c, r);
        EXPECT_EQ(screen().cursorColumn(), 10);
        EXPECT_EQ(screen().cursorRow(), 5);
    }
    putChar('Z');
    EXPECT_EQ(screen().at(10, 5), 'Z');
    EXPECT_EQ(screen().cursorColumn(), 11);
}

TEST_F(ConsoleModelTest, FullBottomRowDoesNotScroll) {
    moveCursor(1, 25);
    printFormatted("%s", std::string(80, 'x').c_str());
    EXPECT_EQ(screen().rowText(25), std::string(80, 'x'));
    EXPECT_EQ(screen().rowText(24), "");
}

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

TEST_F(ConsoleModelTest, KeyReadyDoesNotLoseTheKey) {
    console.key(keyWordForChar('q'));
    EXPECT_TRUE(keyReady());
    EXPECT_TRUE(keyReady());
    EXPECT_EQ(readKey(), keyWordForChar('q'));
    EXPECT_FALSE(keyReady());
}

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

TEST_F(ConsoleModelTest, WaitingPastTheScriptEndsTheConsole) {
    EXPECT_THROW(readKey(), ConsoleClosed);
    std::array<char, WORD_BUFFER_SIZE> word{};
    console.type("partial");
    EXPECT_THROW(readWord(word), ConsoleClosed);
}

}  // namespace
}  // namespace zap

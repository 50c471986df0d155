#include "platform/console/key_bindings.h"

#include <gtest/gtest.h>

#include <array>

namespace zap {
namespace {

enum class Act { A, B, C, D };

// The help a table makes: one line for each run of keys that share a help
// line, a run of three or more neighbouring characters as first..last, a
// key that comes twice (Backspace as ^H and DEL) named once.
TEST(KeyHelp, OneLineForEachRunOfKeysWithTheSameHelp) {
    constexpr std::array<KeyBinding<Act>, 11> TABLE{{
        {KeyMatch::Character, '0', Act::A, "a digit"},
        {KeyMatch::Character, '1', Act::A, "a digit"},
        {KeyMatch::Character, '2', Act::A, "a digit"},
        {KeyMatch::Word, KEY_F1, Act::B, "the first"},
        {KeyMatch::Character, '+', Act::C, "in"},
        {KeyMatch::Character, '=', Act::C, "in"},
        {KeyMatch::Character, '\b', Act::D, "back"},
        {KeyMatch::Character, 0x7F, Act::D, "back"},
        {KeyMatch::ScanCode, KEY_PGUP, Act::B, "up"},
        {KeyMatch::Character, 0x15, Act::B, ""},
        {KeyMatch::Any, 0, Act::B, "the rest"},
    }};
    const std::vector<HelpLine> expected{
        {"0..2", "a digit"}, {"F1", "the first"}, {"+ =", "in"}, {"Backspace", "back"}, {"PgUp", "up"}, {"any other key", "the rest"},
    };
    EXPECT_EQ(keyHelpOf(TABLE), expected);
}

TEST(KeyHelp, TheTableThatNamesAKeyIsTheOneThatMatchesIt) {
    struct Case {
        KeyMatch match;
        KeyWord bound;
        KeyWord key;
        bool matches;
    } const cases[] = {
        {KeyMatch::Letter, 'S', keyWordForChar('s'), true},
        {KeyMatch::Letter, 'S', keyWordForChar('S'), true},
        {KeyMatch::Letter, 'S', keyWordForChar('d'), false},
        {KeyMatch::TypedLetter, 'I', keyWordForChar('i'), true},
        // Alt-I gives the letter's scan code with no character.
        {KeyMatch::TypedLetter, 'I', 0x1700, false},
        {KeyMatch::Word, KEY_F1, KEY_F1, true},
        {KeyMatch::Word, KEY_F1, 0x5400, false},
        // Num Lock's keypad 9 has PgUp's scan code and a digit.
        {KeyMatch::ScanCode, KEY_PGUP, 0x4939, true},
        {KeyMatch::MainKeyboard, '1', keyWordForChar('1'), true},
        {KeyMatch::MainKeyboard, '1', 0x4F31, false},
        {KeyMatch::Any, 0, KEY_ESC, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyMatches(c.match, c.bound, c.key), c.matches) << static_cast<int>(c.match) << " " << std::hex << c.key;
}

}  // namespace
}  // namespace zap

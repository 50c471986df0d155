/*
 * Drives LineEditor with key words on a scripted console and checks the text, the cursor, the
 * screen row and the outcome handed back to the caller. Editing means the editor dealt with the
 * key, even if nothing changed; the other outcomes leave the next move to the screen that owns the
 * line.
 */
#include "platform/console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/scripted_console.h"

namespace zap {
namespace {

// Scan code 0x16 of the U key with control character 0x15; Delete below has a scan code and no
// character.
constexpr KeyWord CTRL_U = 0x1615;
constexpr KeyWord DELETE_KEY = 0x5300;

// The cast keeps bytes above 0x7F from being sign-extended into a wrong key word where char is
// signed.
std::vector<KeyWord> typed(const std::string& text) {
    std::vector<KeyWord> keys;
    for (const char c : text) keys.push_back(keyWordForChar(static_cast<unsigned char>(c)));
    return keys;
}

TEST(LineEditor, EditsInPlaceAndShowsTheLineAsItIs) {
    struct Case {
        const char* name;
        std::string start;
        std::vector<KeyWord> keys;
        std::string text;
        std::size_t cursor;
    } const cases[] = {
        {"typed at the end", "uart", typed(":rx=3"), "uart:rx=3", 9},
        {"typed in the middle", "uart:rx=3", {KEY_LEFT, KEY_LEFT, keyWordForChar('x')}, "uart:rxx=3", 8},
        {"Home then typed", "rx=3", {KEY_HOME, keyWordForChar('u'), keyWordForChar(':')}, "u:rx=3", 2},
        {"Left at the start stays", "ab", {KEY_HOME, KEY_LEFT, KEY_LEFT}, "ab", 0},
        {"Right at the end stays", "ab", {KEY_RIGHT}, "ab", 2},
        {"End after Home", "abc", {KEY_HOME, KEY_END}, "abc", 3},
        {"Backspace before the cursor", "abcd", {KEY_LEFT, KEY_BACKSPACE}, "abd", 2},
        {"Backspace at the start does nothing", "ab", {KEY_HOME, KEY_BACKSPACE}, "ab", 0},
        {"Delete under the cursor", "abcd", {KEY_HOME, DELETE_KEY}, "bcd", 0},
        {"Delete at the end does nothing", "ab", {DELETE_KEY}, "ab", 2},
        {"Ctrl-U before the cursor", "uart:rx=3", {KEY_LEFT, KEY_LEFT, CTRL_U}, "=3", 0},
        {"no longer than its room", "12345678", typed("9ab"), "123456789a", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole console;
        clearScreen();
        // Column 3, row 2, room for 10 characters. That is why the row is expected with two
        // leading blanks and the cursor at column 3 plus its index.
        LineEditor editor(3, 2, 10);
        editor.setText(c.start);
        editor.show();
        // Keys without effect, such as Left at the start or the "b" beyond the tenth character,
        // must still report Editing.
        for (const KeyWord key : c.keys) EXPECT_EQ(editor.handle(key), LineEditor::Outcome::Editing);
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_EQ(editor.cursor(), c.cursor);
        // What is left of a longer text is cleared.
        EXPECT_EQ(textScreen().rowText(2), "  " + c.text);
        EXPECT_EQ(textScreen().cursorColumn(), 3 + static_cast<int>(c.cursor));
    }
}

TEST(LineEditor, UpAndDownStepThroughTheHistoryAndBackToTheDraft) {
    ScriptedConsole console;
    const std::vector<std::string> history{"oldest", "older", "newest"};
    LineEditor editor(1, 1, 40);
    // The editor is given a pointer, so the vector is declared first and outlives it. The newest
    // entry is the last one.
    editor.setHistory(&history);
    editor.setText("draft");
    const struct {
        KeyWord key;
        const char* text;
    } steps[] = {
        {KEY_UP, "newest"}, {KEY_UP, "older"}, {KEY_UP, "oldest"}, {KEY_UP, "oldest"},
        {KEY_DOWN, "older"}, {KEY_DOWN, "newest"}, {KEY_DOWN, "draft"}, {KEY_DOWN, "draft"},
    };
    // The steps build on each other: Up stops at the oldest entry, and Down past the newest brings
    // back the unsaved draft.
    for (const auto& step : steps) {
        editor.handle(step.key);
        EXPECT_EQ(editor.text(), step.text);
        EXPECT_EQ(editor.cursor(), editor.text().size());
    }
    // Without a history the arrows are the screen's.
    LineEditor plain(1, 1, 40);
    EXPECT_EQ(plain.handle(KEY_UP), LineEditor::Outcome::NotMine);
}

// By default '?' asks for help on an empty line and is ordinary text after that. With
// HelpKey::Always it is help even with text present, and the text stays as it was.
TEST(LineEditor, QuestionMarkIsHelpWhereTheLineCannotHoldOne) {
    ScriptedConsole console;
    LineEditor onEmpty(1, 1, 40);
    EXPECT_EQ(onEmpty.handle(keyWordForChar('?')), LineEditor::Outcome::Help);
    onEmpty.setText("a");
    EXPECT_EQ(onEmpty.handle(keyWordForChar('?')), LineEditor::Outcome::Editing);
    EXPECT_EQ(onEmpty.text(), "a?");
    LineEditor always(1, 1, 40, LineEditor::HelpKey::Always);
    always.setText("uart");
    EXPECT_EQ(always.handle(keyWordForChar('?')), LineEditor::Outcome::Help);
    EXPECT_EQ(always.text(), "uart");
    EXPECT_EQ(always.handle(KEY_ENTER), LineEditor::Outcome::Entered);
    EXPECT_EQ(always.handle(KEY_ESC), LineEditor::Outcome::Escaped);
}

}  // namespace
}  // namespace zap

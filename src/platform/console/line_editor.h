#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/console/key_bindings.h"
#include "platform/console/key_words.h"

namespace zap {

// The line editor's keys. The navigation keys are matched on the whole
// word, so the keypad's digits with Num Lock type digits.
enum class EditKey { Take, GiveUp, Left, Right, Home, End, EraseBack, EraseHere, EraseToStart, Older, Newer, Help };
inline constexpr std::array<KeyBinding<EditKey>, 13> LINE_EDITOR_KEYS{{
    {KeyMatch::Character, characterOf(KEY_ENTER), EditKey::Take, "take the line"},
    {KeyMatch::Character, characterOf(KEY_ESC), EditKey::GiveUp, "leave it as it was"},
    {KeyMatch::Word, KEY_LEFT, EditKey::Left, "the cursor a character left"},
    {KeyMatch::Word, KEY_RIGHT, EditKey::Right, "the cursor a character right"},
    {KeyMatch::Word, KEY_HOME, EditKey::Home, "the cursor to the start"},
    {KeyMatch::Word, KEY_END, EditKey::End, "the cursor to the end"},
    {KeyMatch::Character, '\b', EditKey::EraseBack, "take back the character before the cursor"},
    {KeyMatch::Character, 0x7F, EditKey::EraseBack, "take back the character before the cursor"},
    {KeyMatch::Word, 0x5300, EditKey::EraseHere, "take away the character under the cursor"},
    {KeyMatch::Character, 0x15, EditKey::EraseToStart, "take away everything before the cursor"},
    {KeyMatch::Word, KEY_UP, EditKey::Older, "the line used before (again: the one before that)"},
    {KeyMatch::Word, KEY_DOWN, EditKey::Newer, "back toward the newest, then the line being typed"},
    {KeyMatch::Character, '?', EditKey::Help, "these keys"},
}};

// A line of text typed at a fixed place on the screen, edited in place:
// printable characters go in at the cursor, the keys above move it and
// take characters away, Up and Down step through the lines used before
// where the screen keeps them, Enter and Esc end it. Keys it has no use
// for are left to the screen around it.
class LineEditor {
public:
    enum class Outcome { Editing, Entered, Escaped, Help, NotMine };
    // Where ? asks for the help: on an empty line only (elsewhere it is
    // typed), or always, on a line whose texts never hold one.
    enum class HelpKey { OnEmptyLine, Always };

    LineEditor(int column, int row, std::size_t maxLength, HelpKey help = HelpKey::OnEmptyLine)
        : column_(column), row_(row), maxLength_(maxLength), help_(help) {}

    // Starts from this text (cut to the length), the cursor at its end.
    void setText(const std::string& text);
    // The lines used before, oldest first; Up starts from the newest.
    void setHistory(const std::vector<std::string>* history) { history_ = history; }

    // Shows the text (and clears what is left of a longer one) and puts the
    // cursor on its place in it.
    void show() const;
    Outcome handle(KeyWord key);
    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    // The row it is shown on, for a screen whose layout follows its height.
    void setRow(int row) { row_ = row; }
    void placeCursor() const;
    // The lines of the editor's keys that work here.
    std::vector<HelpLine> helpLines() const;

private:
    void recall(std::size_t fromNewest);

    int column_;
    int row_;
    std::size_t maxLength_;
    HelpKey help_;
    std::string text_;
    std::size_t cursor_ = 0;
    const std::vector<std::string>* history_ = nullptr;
    // How far back Up has gone (0: the line being typed, kept in draft_).
    std::size_t recalled_ = 0;
    std::string draft_;
};

}  // namespace zap

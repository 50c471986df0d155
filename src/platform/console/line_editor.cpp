/*
 * Edits one line of text in place, echoing each accepted key straight to the console instead of
 * redrawing the line; typed characters land correctly only while the cursor stands just after the
 * text.
 */
#include "platform/console/line_editor.h"

#include "platform/console/console.h"

namespace zap {

void LineEditor::show() const {
    moveCursor(column_, row_);
    printFormatted("%s", text_.c_str());
    placeCursor();
}

void LineEditor::placeCursor() const { moveCursor(column_ + static_cast<int>(text_.size()), row_); }

LineEditor::Outcome LineEditor::handle(KeyWord key) {
    const unsigned character = characterOf(key);
    if (character == characterOf(KEY_ENTER)) return Outcome::Entered;
    if (character == characterOf(KEY_ESC)) return Outcome::Escaped;
    if (character == characterOf(KEY_BACKSPACE)) {
        if (!text_.empty()) {
            text_.pop_back();
            // Step onto the removed character's cell, blank it, then step back.
            placeCursor();
            putChar(' ');
            placeCursor();
        }
        return Outcome::Editing;
    }
    if (character >= 0x20 && character < 0x7F) {
        // A full line swallows the key but still answers Editing.
        if (text_.size() < maxLength_) {
            text_ += static_cast<char>(character);
            putChar(static_cast<char>(character));
        }
        return Outcome::Editing;
    }
    return Outcome::NotMine;
}

}  // namespace zap

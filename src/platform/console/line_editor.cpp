/*
 * Keeps one line of text with its cursor, changes them key by key and redraws the field in place.
 * handle looks a key up in the key table, types it when no binding applies, and tells the caller
 * through its Outcome whether editing goes on. Up and Down go through recall, which swaps the
 * whole text for a history line or the saved draft.
 */
#include "platform/console/line_editor.h"

#include <algorithm>

#include "platform/console/console.h"

namespace zap {

void LineEditor::setText(const std::string& text) {
    text_ = text.substr(0, maxLength_);
    cursor_ = text_.size();
    recalled_ = 0;
}

void LineEditor::show() const {
    moveCursor(column_, row_);
    printFormatted("%-*s", static_cast<int>(maxLength_), text_.c_str());
    placeCursor();
}

void LineEditor::placeCursor() const { moveCursor(column_ + static_cast<int>(cursor_), row_); }

// Takes 0 to the history's size: with three lines, 1 reads index 2, the newest, and 3 reads index
// 0. The draft is saved only on leaving 0, so stepping between history lines never overwrites it.
void LineEditor::recall(std::size_t fromNewest) {
    if (recalled_ == 0) draft_ = text_;
    recalled_ = fromNewest;
    text_ = fromNewest == 0 ? draft_ : (*history_)[history_->size() - fromNewest].substr(0, maxLength_);
    cursor_ = text_.size();
}

std::vector<HelpLine> LineEditor::helpLines() const {
    std::vector<KeyBinding<EditKey>> keys;
    for (const KeyBinding<EditKey>& entry : LINE_EDITOR_KEYS) {
        if ((entry.action == EditKey::Older || entry.action == EditKey::Newer) && history_ == nullptr) continue;
        keys.push_back(entry);
        if (entry.action == EditKey::Help && help_ == HelpKey::OnEmptyLine)
            keys.back().help = "these keys, on an empty line (after a character it is typed)";
    }
    return keyHelpOf(keys);
}

LineEditor::Outcome LineEditor::handle(KeyWord key) {
    const unsigned character = characterOf(key);
    const KeyBinding<EditKey>* entry = findKeyBinding(LINE_EDITOR_KEYS, key);
    // On a line that has text, ? loses its binding here and is typed below like other printable
    // characters.
    if (entry != nullptr && entry->action == EditKey::Help && help_ == HelpKey::OnEmptyLine && !text_.empty())
        entry = nullptr;
    if (entry == nullptr) {
        if (character < 0x20 || character >= 0x7F) return Outcome::NotMine;
        // A full line still answers Editing, so the key is swallowed and not left to the screen
        // around it.
        if (text_.size() < maxLength_) {
            text_.insert(cursor_, 1, static_cast<char>(character));
            ++cursor_;
            show();
        }
        return Outcome::Editing;
    }
    switch (entry->action) {
        case EditKey::Take: return Outcome::Entered;
        case EditKey::GiveUp: return Outcome::Escaped;
        case EditKey::Help: return Outcome::Help;
        case EditKey::Left:
            if (cursor_ > 0) --cursor_;
            break;
        case EditKey::Right:
            if (cursor_ < text_.size()) ++cursor_;
            break;
        case EditKey::Home: cursor_ = 0; break;
        case EditKey::End: cursor_ = text_.size(); break;
        case EditKey::EraseBack:
            // With abc and the cursor at 2, the cursor first drops to 1, then b goes.
            if (cursor_ > 0) text_.erase(--cursor_, 1);
            break;
        case EditKey::EraseHere:
            if (cursor_ < text_.size()) text_.erase(cursor_, 1);
            break;
        case EditKey::EraseToStart:
            text_.erase(0, cursor_);
            cursor_ = 0;
            break;
        case EditKey::Older:
            if (history_ == nullptr) return Outcome::NotMine;
            if (recalled_ < history_->size()) recall(recalled_ + 1);
            break;
        case EditKey::Newer:
            if (history_ == nullptr) return Outcome::NotMine;
            if (recalled_ > 0) recall(recalled_ - 1);
            break;
    }
    show();
    return Outcome::Editing;
}

}  // namespace zap

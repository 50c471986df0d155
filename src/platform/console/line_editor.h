#pragma once

#include <cstddef>
#include <string>

#include "platform/console/key_words.h"

namespace zap {

// A line of text typed at a fixed place on the screen: printable characters
// are added, Backspace takes the last one back, Enter and Esc end it. Keys
// it has no use for are left to the screen around it.
class LineEditor {
public:
    enum class Outcome { Editing, Entered, Escaped, NotMine };

    LineEditor(int column, int row, std::size_t maxLength) : column_(column), row_(row), maxLength_(maxLength) {}

    // Shows the text (and clears what is left of a longer one) and puts the
    // cursor after it.
    void show() const;
    Outcome handle(KeyWord key);
    const std::string& text() const { return text_; }
    void placeCursor() const;

private:
    int column_;
    int row_;
    std::size_t maxLength_;
    std::string text_;
};

}  // namespace zap

/*
 * Holds the row and line input helpers that setting screens share: write a row, ask for one line,
 * read a whole number. promptLine clears its row through writeScreenRow and then passes keys to a
 * LineEditor until it reports Enter or Esc.
 */
#include "settings/setting_prompt.h"

#include <vector>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/line_editor.h"
#include "platform/console/screen_text.h"

namespace zap {

void writeScreenRow(int row, const std::string& text) {
    moveCursor(1, row);
    printFormatted("%79s", "");
    moveCursor(1, row);
    // Cut at 79 characters, the width just blanked, so a long text can not run past the cleared
    // part.
    printFormatted("%.79s", singleByteText(text).c_str());
}

std::optional<std::string> promptLine(int column, int row, const char* label, std::size_t maxLength) {
    writeScreenRow(row, "");
    moveCursor(column, row);
    printFormatted("%s", label);
    // The editor starts where the label ended, so the label must be printed before the column is
    // read.
    LineEditor editor(textScreen().cursorColumn(), row, maxLength);
    editor.show();
    for (;;) {
        switch (editor.handle(readKey())) {
            // Enter on an empty line gives an empty string, distinct from the nothing of Esc;
            // callers may treat the two differently.
            case LineEditor::Outcome::Entered: return editor.text();
            case LineEditor::Outcome::Escaped: return std::nullopt;
            case LineEditor::Outcome::Help: {
                const std::vector<HelpLine> lines = editor.helpLines();
                showKeyHelp("LINE EDITING", lines);
                break;
            }
            case LineEditor::Outcome::Editing:
            case LineEditor::Outcome::NotMine: break;
        }
    }
}

std::optional<int> wholeNumberIn(const std::string& text, int lowest, int highest) {
    // Nine digits at most, so that 999999999 still fits a 32-bit int and stoi can not throw. A
    // sign is refused, while leading zeros pass.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int value = std::stoi(text);
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

}  // namespace zap

/*
 * Asks for a text on its own screen and looks for it in the annotations that start after a given
 * sample. The search covers all decoder rows and each annotation's alternative texts, ignoring
 * case. A match or Esc returns at once, while a failed search waits for a key and gives back the
 * starting index, so the caller's position is unchanged.
 */
#include "views/annotation_search.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/console/console.h"
#include "platform/console/line_editor.h"

namespace zap {

namespace {

constexpr int TEXT_COLUMN = 30;
constexpr int TEXT_ROW = 5;
constexpr std::size_t TEXT_LENGTH = 40;

bool holds(std::string_view text, std::string_view what) {
    // toupper is undefined for negative values other than EOF, so characters from 0x80 up pass
    // through unsigned char first.
    const auto folded = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), what.begin(), what.end(),
                       [&](char a, char b) { return folded(a) == folded(b); }) != text.end();
}

}  // namespace

std::optional<int> findAnnotation(const Annotations& annotations, int fromIndex, std::string_view what) {
    // An empty text would otherwise match at the start of any string.
    if (what.empty()) return std::nullopt;
    for (const Annotation& a : annotations.annotations) {
        // Skipping the start itself lets a repeated search from the last match move on to a later
        // one.
        if (a.startIndex <= fromIndex) continue;
        for (const std::string& text : a.texts)
            if (holds(text, what)) return a.startIndex;
    }
    return std::nullopt;
}

std::int16_t searchAnnotations(const Annotations& annotations, std::int16_t startIndex) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER ANNOTATION SEARCH\n");
    moveCursor(TEXT_COLUMN - 6, TEXT_ROW);
    printFormatted("text:");
    LineEditor editor(TEXT_COLUMN, TEXT_ROW, TEXT_LENGTH);
    editor.show();
    for (;;) {
        const LineEditor::Outcome outcome = editor.handle(readKey());
        if (outcome == LineEditor::Outcome::Escaped) return startIndex;
        if (outcome == LineEditor::Outcome::Entered) break;
    }
    if (const std::optional<int> found = findAnnotation(annotations, startIndex, editor.text()))
        return static_cast<std::int16_t>(*found);
    moveCursor(1, TEXT_ROW + 3);
    printFormatted(annotations.empty() ? "NO ANNOTATIONS (D sets the decoders) - press any key\n"
                                       : "NOT FOUND - press any key\n");
    waitForAnyKey();
    return startIndex;
}

}  // namespace zap

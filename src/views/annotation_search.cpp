/*
 * Runs the screen that asks for a text and looks it up among the annotations. searchAnnotations
 * feeds keys to a LineEditor until it reports Entered or Escaped, then passes the text to
 * findAnnotation.
 */
#include "views/annotation_search.h"

#include <string>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/line_editor.h"

namespace zap {

namespace {

constexpr int TEXT_COLUMN = 30;
constexpr int TEXT_ROW = 5;
constexpr std::size_t TEXT_LENGTH = 40;

}  // namespace

std::optional<SampleIndex> findAnnotation(const Annotations& annotations, SampleIndex fromIndex, std::string_view what) {
    return annotations.findText(fromIndex, what);
}

SampleIndex searchAnnotations(const Annotations& annotations, SampleIndex startIndex) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER ANNOTATION SEARCH\n");
    // The five characters of the label and one blank fill the columns up to the input field.
    moveCursor(TEXT_COLUMN - 6, TEXT_ROW);
    printFormatted("text:");
    LineEditor editor(TEXT_COLUMN, TEXT_ROW, TEXT_LENGTH);
    editor.show();
    for (;;) {
        const LineEditor::Outcome outcome = editor.handle(readKey());
        if (outcome == LineEditor::Outcome::Help) {
            const std::vector<HelpLine> lines = editor.helpLines();
            showKeyHelp("ANNOTATION SEARCH", lines);
            continue;
        }
        // Esc gives back the same value as a failed search, so a caller can't tell the two apart
        // by the result.
        if (outcome == LineEditor::Outcome::Escaped) return startIndex;
        if (outcome == LineEditor::Outcome::Entered) break;
    }
    if (const std::optional<SampleIndex> found = findAnnotation(annotations, startIndex, editor.text())) return *found;
    moveCursor(1, TEXT_ROW + 3);
    // An empty annotation set gets its own message, since no other search text would help there.
    printFormatted(annotations.empty() ? "NO ANNOTATIONS (D sets the decoders) - press any key\n"
                                       : "NOT FOUND - press any key\n");
    waitForAnyKey();
    return startIndex;
}

}  // namespace zap

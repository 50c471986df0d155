/*
 * Runs a full screen on which annotation rows are shown, hidden and put in order.
 * chooseAnnotationRows works on a copy of the caller's rows and loops: fit the visible window to
 * the cursor, draw, read a key, act on it. Taking the choice writes the copy back; leaving drops
 * it, so the caller's rows stay untouched. draw repaints everything from the rows, cursor and top
 * it is given.
 */
#include "settings/annotation_row_selection.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/screen_text.h"

namespace zap {

namespace {

constexpr int LIST_ROW = 4;
constexpr int LIST_ROWS = 16;
constexpr int LABEL_WIDTH = 60;

void draw(const AnnotationRowChoices& rows, int cursor, int top) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER ANNOTATION ROWS\n");
    if (rows.empty()) {
        moveCursor(1, LIST_ROW);
        printFormatted("NO ANNOTATION ROWS: D SETS THE DECODERS, WHICH MUST FIND SOMETHING");
    }
    // Places count from the start of the list, not of the window: with top 3 and two of the first
    // three rows shown, the next shown row is numbered 3.
    int shownBefore = 0;
    for (int k = 0; k < top; ++k) shownBefore += rows[static_cast<std::size_t>(k)].shown ? 1 : 0;
    for (int k = top; k < static_cast<int>(rows.size()) && k < top + LIST_ROWS; ++k) {
        const AnnotationRowChoice& row = rows[static_cast<std::size_t>(k)];
        moveCursor(1, LIST_ROW + k - top);
        char place[16] = "";
        if (row.shown) std::snprintf(place, sizeof place, "%2d", ++shownBefore);
        printFormatted("%c [%c] %2s  %s", k == cursor ? '>' : ' ', row.shown ? 'x' : ' ', place,
                       singleByteText(annotationRowLabel(row.row, LABEL_WIDTH)).c_str());
    }
    moveCursor(1, LIST_ROW + LIST_ROWS + 1);
    printFormatted("The fixed picture shows the first 5 rows shown, the wide picture as many as fit.");
    moveCursor(1, screenRows());
    printFormatted("UP/DOWN CHOOSE  SPACE SHOWS/HIDES  PGUP/PGDN MOVE  ENTER TAKES  ESC  ? KEYS");
    moveCursor(3, LIST_ROW + cursor - top);
}

}  // namespace

bool chooseAnnotationRows(AnnotationRowChoices& choice) {
    AnnotationRowChoices rows = choice;
    int cursor = 0;
    int top = 0;
    for (;;) {
        const int count = static_cast<int>(rows.size());
        // Scrolls just enough to keep the cursor in view. With 16 list rows and the cursor at 20,
        // top must lie in 5..20, so a top of 4 becomes 5.
        top = std::clamp(top, std::max(0, cursor - LIST_ROWS + 1), cursor);
        draw(rows, cursor, top);
        const KeyBinding<RowChoiceKey>* entry = findKeyBinding(ROW_CHOICE_KEYS, readKey());
        if (entry == nullptr) continue;
        const auto at = static_cast<std::size_t>(cursor);
        switch (entry->action) {
            case RowChoiceKey::Up: cursor = std::max(0, cursor - 1); break;
            // An empty list makes count - 1 negative; the max holds the cursor at 0.
            case RowChoiceKey::Down: cursor = std::clamp(cursor + 1, 0, std::max(0, count - 1)); break;
            case RowChoiceKey::MoveUp:
                if (cursor > 0) {
                    std::swap(rows[at], rows[at - 1]);
                    // The cursor goes with the row, so pressing the key again carries the same row
                    // on.
                    --cursor;
                }
                break;
            case RowChoiceKey::MoveDown:
                if (cursor + 1 < count) {
                    std::swap(rows[at], rows[at + 1]);
                    ++cursor;
                }
                break;
            case RowChoiceKey::ShowOrHide:
                // With no rows the cursor is 0 and so is count, and nothing is indexed.
                if (cursor < count) rows[at].shown = !rows[at].shown;
                break;
            case RowChoiceKey::Take: choice = rows; return true;
            case RowChoiceKey::Leave: return false;
            case RowChoiceKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(ROW_CHOICE_KEYS);
                showKeyHelp("ANNOTATION ROWS", lines);
                break;
            }
        }
    }
}

}  // namespace zap

/*
 * Draws a capture as a page of text rows under a heading and runs the key and mouse loop that
 * moves through it. topIndex, mark and found are the loop's own state: input changes some of them,
 * and drawListingPage then builds the screen again from the capture. Page arithmetic goes through
 * a Paging made afresh from the current screen height, so a terminal resized between keys is taken
 * into account. Actions that need decoding are turned away when there is none.
 */
#include "views/state_listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
#include "views/go_to.h"
#include "views/pattern_search.h"
#include "views/sample_row.h"

namespace zap {

namespace {
// Between a row's text (and its time from the mark) and its annotations.
constexpr int ANNOTATION_GAP = 2;
constexpr int SCREEN_COLUMNS = 80;

// The rows under the heading that the screen has.
int pageRows() { return screenRows() - 1; }
}  // namespace

// The loop relies on annotations with the same start standing next to each other: it begins at the
// first one from index on and stops at the first with another start. A width of zero or less gives
// an empty text.
std::string listingAnnotationText(const Annotations& annotations, SampleIndex index, int width) {
    std::string text;
    for (std::size_t k = annotations.firstStartingFrom(index); k < annotations.size() && annotations.startOf(k) == index; ++k) {
        // Rows the user chose not to see.
        if (annotations.rowOf(k) < 0) continue;
        // Counts the space that will separate the next part. With width 30 and 12 characters so
        // far, used is 13 and 17 are left; the break keeps the difference positive before it
        // becomes a size_t.
        const int used = text.empty() ? 0 : static_cast<int>(text.size()) + 1;
        if (used >= width) break;
        const std::string part = fitAnnotationText(annotations.textsOf(k), static_cast<std::size_t>(width - used));
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

void drawListingPage(const Capture& capture, SampleIndex topIndex) { drawListingPage(capture, topIndex, std::nullopt); }

void drawListingPage(const Capture& capture, SampleIndex topIndex, std::optional<SampleIndex> markIndex,
                     const Annotations* annotations) {
    const SampleRowLayout layout = sampleRowLayoutFor(capture);
    clearScreen();
    const int rows = pageRows();
    // The caller's topIndex may be out of range, so the page is drawn from the adjusted one.
    // showStateListing makes the same call when it turns a screen row into a sample, and the two
    // must agree.
    const SampleIndex top = listingPaging(rows).over(capture.sampleCount()).keepInSamples(topIndex);
    const std::string heading = sampleRowHeading(layout);
    printFormatted("%s", heading.c_str());
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    // The mark's column starts where the widest row text ends.
    const int rowWidth = static_cast<int>(std::strlen(sampleRowText(capture, layout, 0, row)));
    // The time from the mark is three spaces and 11 characters after the row, so its heading is
    // right-aligned to the same last column, rowWidth + 14.
    if (markIndex) printFormatted("%*s%11s", rowWidth + 3 - static_cast<int>(heading.size()), "", MARK_HEADING);
    if (capture.noTrigger) {
        moveCursor(LISTING_NOTE_COLUMN, 1);
        printFormatted("%s", LISTING_NO_TRIGGER_NOTE);
    }
    for (SampleIndex i = top; i < top + rows; ++i) {
        // A capture shorter than a page leaves the rest of it empty.
        if (i >= capture.sampleCount()) {
            printFormatted("\n");
            continue;
        }
        printFormatted("\n%s", sampleRowText(capture, layout, i, row));
        const bool late = capture.late.contains(i);
        if (markIndex) {
            const int width = static_cast<int>(std::strlen(row.data()));
            // Pads a shorter row so that the times from the mark stay in one column.
            if (width < rowWidth) printFormatted("%*s", rowWidth - width, "");
            printFormatted(MARK_TIME_FORMAT, capture.timeBase.milliseconds(i - *markIndex));
        }
        if (late) printFormatted("%s", LISTING_LATE_MARK);
        if (annotations == nullptr) continue;
        // The annotations line up after the widest row (or what follows it:
        // the mark's time, the late mark) and stop before the last column.
        const int column = std::max(textScreen().cursorColumn() - 1, rowWidth) + ANNOTATION_GAP;
        // After a 47-character row column is 49, which leaves 30 characters; they fill screen
        // columns 50 to 79 and the 80th stays free.
        const std::string text = listingAnnotationText(*annotations, i, SCREEN_COLUMNS - 1 - column);
        if (text.empty()) continue;
        // Screen places count from 1 and the heading takes row 1, so the top sample is on row 2.
        moveCursor(column + 1, static_cast<int>(i - top) + 2);
        printFormatted("%s", text.c_str());
    }
}

namespace {

// Leaves out the keys that the loop would ignore without decoding.
std::vector<HelpLine> listingHelp(bool decoding) {
    std::vector<ActionKey> offered;
    for (const ActionKey& entry : LISTING_ACTION_KEYS)
        if (decoding || !needsDecoding(entry.action)) offered.push_back(entry);
    std::vector<HelpLine> lines;
    appendKeyHelp(lines, offered);
    appendKeyHelp(lines, LISTING_KEYS);
    appendMouseHelp(lines, LISTING_MOUSE);
    return lines;
}

}  // namespace

void showStateListing(const Capture& capture, ProtocolDecoding* decoding) {
    const auto annotations = [&]() -> const Annotations* {
        return decoding != nullptr ? &decoding->annotations(capture) : nullptr;
    };
    // The page as long as the screen has rows for.
    const auto paging = [&] { return listingPaging(pageRows()).over(capture.sampleCount()); };
    SampleIndex topIndex = paging().opening(capture.firstIndex, capture.clockOrigin);
    std::optional<SampleIndex> mark;
    // The sample the last search or N landed on: near the capture's ends
    // it is not on the 13th row, and N goes on from it.
    constexpr SampleIndex NONE_FOUND = -1;
    SampleIndex found = NONE_FOUND;
    // lowest and highest bound the page for the result: pattern search results use the capture's
    // paging range, clicks and Go to the full range of samples.
    const auto land = [&](SampleIndex index, SampleIndex lowest, SampleIndex highest) {
        topIndex = paging().forResult(index, lowest, highest);
        found = index;
    };
    drawListingPage(capture, topIndex, mark, annotations());
    for (;;) {
        const KeyWord key = readKeyOrMouse();
        // The sample on the 13th row of the page as drawn, which need not be topIndex + 12 when
        // topIndex had to be adjusted.
        const SampleIndex centre = paging().keepInSamples(topIndex) + LISTING_CENTRE_ROW;
        if (key == KEY_MOUSE) {
            // A click on a row brings its sample to the 13th row, as a search result comes.
            const MouseEvent& event = mouseEvent();
            const MouseBinding<PointerAction>* entry = findMouseBinding(LISTING_MOUSE, event);
            // Screen row 2 holds the top sample, so a click on row 14 gives top + 12.
            const SampleIndex index = paging().keepInSamples(topIndex) + event.row - 2;
            if (entry == nullptr || event.row < 2 || event.row > screenRows() || index >= capture.sampleCount()) continue;
            land(index, 0, capture.sampleCount() - 1);
            drawListingPage(capture, topIndex, mark, annotations());
            continue;
        }
        if (const ActionKey* entry = findActionKey(LISTING_ACTION_KEYS, key)) {
            if (needsDecoding(entry->action) && decoding == nullptr) continue;
            switch (entry->action) {
                case ViewAction::Leave: return;
                case ViewAction::Search:
                    land(searchSamples(capture, topIndex + LISTING_CENTRE_ROW), capture.firstIndex, capture.pagingLastIndex());
                    break;
                case ViewAction::Decoders: decoding->editSetting(capture); break;
                case ViewAction::ChooseAnnotationRows: decoding->chooseRows(capture); break;
                case ViewAction::SearchAnnotations: {
                    const SampleIndex result = searchAnnotations(decoding->annotations(capture), centre);
                    if (result != centre) topIndex = paging().forResult(result, capture.firstIndex, capture.pagingLastIndex());
                    break;
                }
                case ViewAction::SetMarker: mark = centre; break;
                case ViewAction::ClearMarker: mark.reset(); break;
                case ViewAction::FindNext:
                    if (!lastSearchRequest()) continue;
                    if (const std::optional<SampleIndex> next = findNextMatch(capture, found != NONE_FOUND ? found : centre)) {
                        land(*next, capture.firstIndex, capture.pagingLastIndex());
                    } else {
                        // The message takes the whole screen; the page is drawn again after the
                        // switch.
                        clearScreen();
                        showNotFound();
                    }
                    break;
                case ViewAction::GoTo:
                    if (const std::optional<SampleIndex> place = askGoTo(capture)) land(*place, 0, capture.sampleCount() - 1);
                    break;
                case ViewAction::Help: {
                    const std::vector<HelpLine> lines = listingHelp(decoding != nullptr);
                    showKeyHelp("STATE LISTING", lines);
                    continue;
                }
                default: continue;
            }
            drawListingPage(capture, topIndex, mark, annotations());
            continue;
        }
        if (const ViewKey* entry = findViewKey(LISTING_KEYS, key)) {
            topIndex = paging().afterMove(entry->action, topIndex, capture.firstIndex, capture.pagingLastIndex(), capture.clockOrigin);
            // Paging away drops the last landing place, so N then searches from the 13th row
            // again.
            found = NONE_FOUND;
            drawListingPage(capture, topIndex, mark, annotations());
        }
    }
}

}  // namespace zap

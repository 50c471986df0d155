/*
 * Shows the capture as pages of 24 text rows and runs the key loop that pages, marks and searches
 * them. The loop keeps the page's first sample, an optional marked sample and the sample last
 * found; keys change these, and the page is then drawn again from scratch. Searches and the
 * decoder line write over the text screen, so a redraw has to follow them.
 */
#include "views/state_listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/console/console.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
#include "views/pattern_search.h"
#include "views/sample_row.h"

namespace zap {

namespace {
// Between a row's text (and its time from the mark) and its annotations.
constexpr int ANNOTATION_GAP = 2;
constexpr int SCREEN_COLUMNS = 80;
}  // namespace

std::string listingAnnotationText(const Annotations& annotations, int index, int width) {
    const auto& list = annotations.annotations;
    // The binary search needs the list sorted by startIndex, and so does the loop, which stops at
    // the first annotation with another start.
    auto at = std::lower_bound(list.begin(), list.end(), index,
                               [](const Annotation& a, int i) { return a.startIndex < i; });
    std::string text;
    for (; at != list.end() && at->startIndex == index; ++at) {
        const int used = text.empty() ? 0 : static_cast<int>(text.size()) + 1;
        // Also stops at once for a width of 0 or less; the difference would otherwise wrap to a
        // huge size_t below. With width 10 and a first text of 4 characters, used is 5 with the
        // space, which leaves 5.
        if (used >= width) break;
        const std::string part = fitAnnotationText(at->texts, static_cast<std::size_t>(width - used));
        // Nothing of this annotation fits, but a later one may have a shorter text.
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

void drawListingPage(const Capture& capture, std::int16_t topIndex) { drawListingPage(capture, topIndex, std::nullopt); }

void drawListingPage(const Capture& capture, std::int16_t topIndex, std::optional<int> markIndex,
                     const Annotations* annotations) {
    // At most 8192 - 24 = 8168, so that each of the 24 rows reads a sample inside the array.
    const int top = LISTING_PAGING.keepInSamples(topIndex);
    clearScreen();
    constexpr const char* HEADING = "CLOCK      TIME      DATA";
    printFormatted("%s", HEADING);
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    // The mark's column starts where the widest row text ends.
    const int rowWidth = static_cast<int>(std::strlen(sampleRowText(0, 0, capture.samplePeriod, row)));
    // A row whose fields fit is 47 characters long and the heading 25, so 25 blanks are written.
    // The title then ends where the mark times end, 3 + 11 columns after the row.
    if (markIndex) printFormatted("%*s%11s", rowWidth + 3 - static_cast<int>(std::strlen(HEADING)), "", MARK_HEADING);
    if (capture.noTrigger) {
        moveCursor(LISTING_NOTE_COLUMN, 1);
        printFormatted("%s", LISTING_NO_TRIGGER_NOTE);
    }
    for (int i = top; i < top + LISTING_ROWS; ++i) {
        // The line break comes before each row, so the page fills 25 lines without a break after
        // the last one.
        printFormatted("\n%s", sampleRowText(i, capture.samples[static_cast<std::size_t>(i)], capture.samplePeriod, row));
        const bool late = capture.lateSamples.test(static_cast<std::size_t>(i));
        if (markIndex) {
            const int width = static_cast<int>(std::strlen(row.data()));
            if (width < rowWidth) printFormatted("%*s", rowWidth - width, "");
            // The period is in microseconds: 40 samples after the mark at a period of 2.5 show as
            // +0.100 ms.
            printFormatted(MARK_TIME_FORMAT, static_cast<double>(i - *markIndex) * static_cast<double>(capture.samplePeriod) / 1000.0);
        }
        if (late) printFormatted("%s", LISTING_LATE_MARK);
        if (annotations == nullptr) continue;
        // The annotations line up after the widest row (or what follows it:
        // the mark's time, the late mark) and stop before the last column.
        const int column = std::max(textScreen().cursorColumn() - 1, rowWidth) + ANNOTATION_GAP;
        // For a 47-character row without mark or late sign, column is 49 and the width 30, so the
        // text fills screen columns 50 to 79.
        const std::string text = listingAnnotationText(*annotations, i, SCREEN_COLUMNS - 1 - column);
        if (text.empty()) continue;
        moveCursor(column + 1, i - top + 2);
        printFormatted("%s", text.c_str());
    }
}

void showStateListing(const Capture& capture, ProtocolDecoding* decoding) {
    // Asked again for each redraw, so a setting changed with D shows on the next page drawn.
    const auto annotations = [&]() -> const Annotations* {
        return decoding != nullptr ? &decoding->annotations(capture) : nullptr;
    };
    std::int16_t topIndex = LISTING_PAGING.opening(capture.firstIndex);
    std::optional<int> mark;
    // The sample the last search or N landed on: near the capture's ends
    // it is not on the 13th row, and N goes on from it.
    constexpr int NONE_FOUND = -1;
    // After a match at 8190 the page starts at 8168 at the latest, with its centre at 8180 or
    // before; a forward N from there could land on 8190 again.
    int found = NONE_FOUND;
    drawListingPage(capture, topIndex, mark, annotations());
    for (;;) {
        const KeyWord key = readKey();
        if (characterOf(key) == characterOf(KEY_ESC)) return;
        if ((characterOf(key) & 0xDF) == 'S') {
            const std::int16_t result = searchSamples(capture, static_cast<std::int16_t>(topIndex + LISTING_CENTRE_ROW));
            topIndex = LISTING_PAGING.forResult(result, capture.firstIndex, capture.lastIndex);
            // Without a match this is the sample the search began at, so N goes on from there.
            found = result;
            drawListingPage(capture, topIndex, mark, annotations());
            continue;
        }
        const std::int16_t centre = static_cast<std::int16_t>(LISTING_PAGING.keepInSamples(topIndex) + LISTING_CENTRE_ROW);
        if (decoding != nullptr && (characterOf(key) & 0xDF) == 'D') {
            decoding->editSetting(capture);
            drawListingPage(capture, topIndex, mark, annotations());
            continue;
        }
        if (decoding != nullptr && (characterOf(key) & 0xDF) == 'A') {
            const std::int16_t result = searchAnnotations(decoding->annotations(capture), centre);
            // A result equal to centre leaves the page where it is.
            if (result != centre) topIndex = LISTING_PAGING.forResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex, mark, annotations());
            continue;
        }
        if (const ViewKey* entry = findViewKey(LISTING_KEYS, key)) {
            topIndex = LISTING_PAGING.afterMove(entry->move, topIndex, capture.firstIndex, capture.lastIndex);
            // Once the user pages away, N starts from the centre row of the new page.
            found = NONE_FOUND;
            drawListingPage(capture, topIndex, mark, annotations());
            continue;
        }
        const ActionKey* entry = findActionKey(LISTING_ACTION_KEYS, key);
        if (entry == nullptr) continue;
        const int centreIndex = LISTING_PAGING.keepInSamples(topIndex) + LISTING_CENTRE_ROW;
        switch (entry->action) {
            case ViewAction::SetMarker: mark = centreIndex; break;
            case ViewAction::ClearMarker: mark.reset(); break;
            case ViewAction::FindNext:
                // This continue belongs to the key loop, so N before the first search does not
                // even redraw.
                if (!lastSearchRequest()) continue;
                if (const std::optional<std::int16_t> next = findNextMatch(capture, found != NONE_FOUND ? found : centreIndex)) {
                    topIndex = LISTING_PAGING.forResult(*next, capture.firstIndex, capture.lastIndex);
                    found = *next;
                } else {
                    // Here the listing is still on the screen, whereas the search screen has
                    // already cleared it; the redraw after the switch brings the page back.
                    clearScreen();
                    showNotFound();
                }
                break;
            default: continue;
        }
        drawListingPage(capture, topIndex, mark, annotations());
    }
}

}  // namespace zap

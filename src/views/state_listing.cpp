#include "views/state_listing.h"

#include <array>
#include <cstring>
#include <optional>

#include "platform/console/console.h"
#include "views/pattern_search.h"
#include "views/sample_row.h"

namespace zap {

void drawListingPage(const Capture& capture, std::int16_t topIndex) { drawListingPage(capture, topIndex, std::nullopt); }

void drawListingPage(const Capture& capture, std::int16_t topIndex, std::optional<int> markIndex) {
    const int top = LISTING_PAGING.keepInSamples(topIndex);
    clearScreen();
    constexpr const char* HEADING = "CLOCK      TIME      DATA";
    printFormatted("%s", HEADING);
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    // The mark's column starts where the widest row text ends.
    const int rowWidth = static_cast<int>(std::strlen(sampleRowText(0, 0, capture.samplePeriod, row)));
    if (markIndex) printFormatted("%*s%11s", rowWidth + 3 - static_cast<int>(std::strlen(HEADING)), "", MARK_HEADING);
    if (capture.noTrigger) {
        moveCursor(LISTING_NOTE_COLUMN, 1);
        printFormatted("%s", LISTING_NO_TRIGGER_NOTE);
    }
    for (int i = top; i < top + LISTING_ROWS; ++i) {
        printFormatted("\n%s", sampleRowText(i, capture.samples[static_cast<std::size_t>(i)], capture.samplePeriod, row));
        const bool late = capture.lateSamples.test(static_cast<std::size_t>(i));
        if (markIndex) {
            const int width = static_cast<int>(std::strlen(row.data()));
            if (width < rowWidth) printFormatted("%*s", rowWidth - width, "");
            printFormatted(MARK_TIME_FORMAT, static_cast<double>(i - *markIndex) * static_cast<double>(capture.samplePeriod) / 1000.0);
        }
        if (late) printFormatted("%s", LISTING_LATE_MARK);
    }
}

void showStateListing(const Capture& capture) {
    std::int16_t topIndex = LISTING_PAGING.opening(capture.firstIndex);
    std::optional<int> mark;
    // The sample the last search or N landed on: near the capture's ends
    // it is not on the 13th row, and N goes on from it.
    constexpr int NONE_FOUND = -1;
    int found = NONE_FOUND;
    drawListingPage(capture, topIndex, mark);
    for (;;) {
        const KeyWord key = readKey();
        if (characterOf(key) == characterOf(KEY_ESC)) return;
        if ((characterOf(key) & 0xDF) == 'S') {
            const std::int16_t result = searchSamples(capture, static_cast<std::int16_t>(topIndex + LISTING_CENTRE_ROW));
            topIndex = LISTING_PAGING.forResult(result, capture.firstIndex, capture.lastIndex);
            found = result;
            drawListingPage(capture, topIndex, mark);
            continue;
        }
        if (const ViewKey* entry = findViewKey(LISTING_KEYS, key)) {
            topIndex = LISTING_PAGING.afterMove(entry->move, topIndex, capture.firstIndex, capture.lastIndex);
            found = NONE_FOUND;
            drawListingPage(capture, topIndex, mark);
            continue;
        }
        const ActionKey* entry = findActionKey(LISTING_ACTION_KEYS, key);
        if (entry == nullptr) continue;
        const int centreIndex = LISTING_PAGING.keepInSamples(topIndex) + LISTING_CENTRE_ROW;
        switch (entry->action) {
            case ViewAction::SetMarker: mark = centreIndex; break;
            case ViewAction::ClearMarker: mark.reset(); break;
            case ViewAction::FindNext:
                if (!lastSearchRequest()) continue;
                if (const std::optional<std::int16_t> next = findNextMatch(capture, found != NONE_FOUND ? found : centreIndex)) {
                    topIndex = LISTING_PAGING.forResult(*next, capture.firstIndex, capture.lastIndex);
                    found = *next;
                } else {
                    clearScreen();
                    showNotFound();
                }
                break;
            default: continue;
        }
        drawListingPage(capture, topIndex, mark);
    }
}

}  // namespace zap

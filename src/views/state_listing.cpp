#include "views/state_listing.h"

#include <array>

#include "platform/console/console.h"
#include "views/pattern_search.h"
#include "views/sample_row.h"

namespace zap {

void drawListingPage(const Capture& capture, std::int16_t topIndex) {
    const int top = LISTING_PAGING.keepInSamples(topIndex);
    clearScreen();
    printFormatted("CLOCK      TIME      DATA");
    if (capture.noTrigger) {
        moveCursor(LISTING_NOTE_COLUMN, 1);
        printFormatted("%s", LISTING_NO_TRIGGER_NOTE);
    }
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    for (int i = top; i < top + LISTING_ROWS; ++i) {
        printFormatted("\n%s", sampleRowText(i, capture.samples[static_cast<std::size_t>(i)], capture.samplePeriod, row));
        if (capture.lateSamples.test(static_cast<std::size_t>(i))) printFormatted("%s", LISTING_LATE_MARK);
    }
}

void showStateListing(const Capture& capture) {
    std::int16_t topIndex = LISTING_PAGING.opening(capture.firstIndex);
    drawListingPage(capture, topIndex);
    for (;;) {
        const KeyWord key = readKey();
        if (characterOf(key) == characterOf(KEY_ESC)) return;
        if ((characterOf(key) & 0xDF) == 'S') {
            const std::int16_t result = searchSamples(capture, static_cast<std::int16_t>(topIndex + LISTING_CENTRE_ROW));
            topIndex = LISTING_PAGING.forResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex);
            continue;
        }
        const ViewKey* entry = findViewKey(LISTING_KEYS, key);
        if (entry == nullptr) continue;
        topIndex = LISTING_PAGING.afterMove(entry->move, topIndex, capture.firstIndex, capture.lastIndex);
        drawListingPage(capture, topIndex);
    }
}

}  // namespace zap

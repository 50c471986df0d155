#include "views/state_listing.h"

#include <array>

#include "platform/console/console.h"
#include "views/pattern_search.h"
#include "views/sample_row.h"

namespace zap {

namespace {

const ListingKey* findListingKey(KeyWord key) {
    const int scanCode = key >> 8;
    for (const ListingKey& entry : LISTING_KEYS)
        if (entry.scanCode == scanCode) return &entry;
    return nullptr;
}

}  // namespace

std::int16_t listingOpeningTop(int firstIndex) {
    return keepPageInSamples(firstIndex > LISTING_HOME_INDEX ? firstIndex : LISTING_HOME_INDEX);
}

std::int16_t listingTopAfterMove(ListingMove move, int topIndex, int firstIndex, int lastIndex) {
    int top = topIndex;
    switch (move) {
        case ListingMove::Home: top = firstIndex; break;
        case ListingMove::PageUp:
            top = topIndex - LISTING_STEP;
            if (top < firstIndex) top = firstIndex;
            break;
        case ListingMove::Centre: return listingOpeningTop(firstIndex);
        case ListingMove::End: top = lastIndex - LISTING_ROWS; break;
        case ListingMove::PageDown:
            top = topIndex + LISTING_STEP;
            if (top > lastIndex - LISTING_ROWS) top = lastIndex - LISTING_ROWS;
            break;
        case ListingMove::Stay: break;
    }
    return keepPageInSamples(top);
}

std::int16_t listingTopForResult(int result, int firstIndex, int lastIndex) {
    int top = result - LISTING_CENTRE_ROW;
    if (top < firstIndex) top = firstIndex;
    if (top > lastIndex - LISTING_ROWS) top = lastIndex - LISTING_ROWS;
    return keepPageInSamples(top);
}

void drawListingPage(const Capture& capture, std::int16_t topIndex) {
    const int top = keepPageInSamples(topIndex);
    clearScreen();
    printFormatted("CLOCK      TIME      DATA");
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    for (int i = top; i < top + LISTING_ROWS; ++i)
        printFormatted("\n%s", sampleRowText(i, capture.samples[static_cast<std::size_t>(i)], capture.samplePeriod, row));
}

void showStateListing(const Capture& capture) {
    std::int16_t topIndex = listingOpeningTop(capture.firstIndex);
    drawListingPage(capture, topIndex);
    for (;;) {
        const KeyWord key = readKey();
        if ((key & 0x00FF) == 0x1B) return;
        if ((key & 0x00DF) == 0x53) {
            const std::int16_t result = searchSamples(capture, static_cast<std::int16_t>(topIndex + LISTING_CENTRE_ROW));
            topIndex = listingTopForResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex);
            continue;
        }
        const ListingKey* entry = findListingKey(key);
        if (entry == nullptr || entry->move == ListingMove::Stay) continue;
        topIndex = listingTopAfterMove(entry->move, topIndex, capture.firstIndex, capture.lastIndex);
        drawListingPage(capture, topIndex);
    }
}

}  // namespace zap

#include "views/state_listing.h"

#include <algorithm>
#include <array>

#include "platform/console/console.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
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

std::string listingAnnotationText(const Annotations& annotations, int index) {
    const auto& list = annotations.annotations;
    auto at = std::lower_bound(list.begin(), list.end(), index,
                               [](const Annotation& a, int i) { return a.startIndex < i; });
    std::string text;
    for (; at != list.end() && at->startIndex == index; ++at) {
        const std::size_t used = text.empty() ? 0 : text.size() + 1;
        if (used >= static_cast<std::size_t>(LISTING_ANNOTATION_WIDTH) - 1) break;
        const std::string part = fitAnnotationText(at->texts, LISTING_ANNOTATION_WIDTH - 1 - used);
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

void drawListingPage(const Capture& capture, std::int16_t topIndex, const Annotations* annotations) {
    const int top = keepPageInSamples(topIndex);
    clearScreen();
    printFormatted("CLOCK      TIME      DATA");
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    for (int i = top; i < top + LISTING_ROWS; ++i) {
        printFormatted("\n%s", sampleRowText(i, capture.samples[static_cast<std::size_t>(i)], capture.samplePeriod, row));
        if (annotations == nullptr) continue;
        if (const std::string text = listingAnnotationText(*annotations, i); !text.empty()) {
            moveCursor(LISTING_ANNOTATION_COLUMN, i - top + 2);
            printFormatted("%s", text.c_str());
        }
    }
}

void showStateListing(const Capture& capture, ProtocolDecoding* decoding) {
    const auto annotations = [&]() -> const Annotations* {
        return decoding != nullptr ? &decoding->annotations(capture) : nullptr;
    };
    std::int16_t topIndex = listingOpeningTop(capture.firstIndex);
    drawListingPage(capture, topIndex, annotations());
    for (;;) {
        const KeyWord key = readKey();
        if ((key & 0x00FF) == 0x1B) return;
        const std::int16_t centre = static_cast<std::int16_t>(topIndex + LISTING_CENTRE_ROW);
        if ((key & 0x00DF) == 0x53) {
            const std::int16_t result = searchSamples(capture, centre);
            topIndex = listingTopForResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex, annotations());
            continue;
        }
        if (decoding != nullptr && (key & 0x00DF) == 'D') {
            decoding->editSetting(capture);
            drawListingPage(capture, topIndex, annotations());
            continue;
        }
        if (decoding != nullptr && (key & 0x00DF) == 'A') {
            const std::int16_t result = searchAnnotations(decoding->annotations(capture), centre);
            if (result != centre) topIndex = listingTopForResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex, annotations());
            continue;
        }
        const ListingKey* entry = findListingKey(key);
        if (entry == nullptr || entry->move == ListingMove::Stay) continue;
        topIndex = listingTopAfterMove(entry->move, topIndex, capture.firstIndex, capture.lastIndex);
        drawListingPage(capture, topIndex, annotations());
    }
}

}  // namespace zap

#include "views/state_listing.h"

#include <algorithm>
#include <array>

#include "platform/console/console.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
#include "views/pattern_search.h"
#include "views/sample_row.h"

namespace zap {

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
    const int top = LISTING_PAGING.keepInSamples(topIndex);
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
    std::int16_t topIndex = LISTING_PAGING.opening(capture.firstIndex);
    drawListingPage(capture, topIndex, annotations());
    for (;;) {
        const KeyWord key = readKey();
        if (characterOf(key) == characterOf(KEY_ESC)) return;
        const std::int16_t centre = static_cast<std::int16_t>(topIndex + LISTING_CENTRE_ROW);
        if ((characterOf(key) & 0xDF) == 'S') {
            const std::int16_t result = searchSamples(capture, centre);
            topIndex = LISTING_PAGING.forResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex, annotations());
            continue;
        }
        if (decoding != nullptr && (characterOf(key) & 0xDF) == 'D') {
            decoding->editSetting(capture);
            drawListingPage(capture, topIndex, annotations());
            continue;
        }
        if (decoding != nullptr && (characterOf(key) & 0xDF) == 'A') {
            const std::int16_t result = searchAnnotations(decoding->annotations(capture), centre);
            if (result != centre) topIndex = LISTING_PAGING.forResult(result, capture.firstIndex, capture.lastIndex);
            drawListingPage(capture, topIndex, annotations());
            continue;
        }
        const ViewKey* entry = findViewKey(LISTING_KEYS, key);
        if (entry == nullptr) continue;
        topIndex = LISTING_PAGING.afterMove(entry->move, topIndex, capture.firstIndex, capture.lastIndex);
        drawListingPage(capture, topIndex, annotations());
    }
}

}  // namespace zap

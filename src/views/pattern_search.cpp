/*
 * Finds samples whose 16 bits fit a pattern with don't-care bits, and runs the text screen where
 * the user enters that pattern. The screen keeps pattern, don't-care bits and direction in one
 * request that lives until the program ends, then scans the capture. A later repeat reads that
 * request, so it gives nothing until the screen has been used once.
 */
#include "views/pattern_search.h"

#include <algorithm>
#include <array>

#include "model/bit_groups.h"
#include "platform/console/console.h"
#include "settings/bit_editor.h"

namespace zap {

namespace {

constexpr int PATTERN_COLUMN = 30;
constexpr int PATTERN_ROW = 5;

// A key without a character comes from getChar as 0 and then its scan code;
// the scan code is taken too, so Insert (0x52) does not count as R.
int readCharacterKey() {
    for (;;) {
        const int c = getChar();
        if (c != 0) return c;
        getChar();
    }
}

SearchDirection askDirection() {
    moveCursor(20, 8);
    printFormatted("Search Forward or Reverse (F/R)?");
    for (;;) {
        // Clearing bit 5 folds lower case to upper: 'f' 0x66 becomes 'F' 0x46.
        const int c = readCharacterKey() & 0xDF;
        if (c == 'F') return SearchDirection::Forward;
        if (c == 'R') return SearchDirection::Reverse;
    }
}

std::optional<SearchRequest>& lastSearch() {
    static std::optional<SearchRequest> request;
    return request;
}

}  // namespace

std::optional<SearchRequest> lastSearchRequest() { return lastSearch(); }

void forgetLastSearchForTests() { lastSearch().reset(); }

std::optional<std::int16_t> findNextMatch(const Capture& capture, int currentIndex) {
    const std::optional<SearchRequest> request = lastSearch();
    if (!request) return std::nullopt;
    // Starting at currentIndex itself would find the same match again. A start past either end of
    // the array makes the scan loop run zero times, which gives nothing.
    const int start = request->direction == SearchDirection::Forward ? currentIndex + 1 : currentIndex - 1;
    return findMatchingSample(capture.samples, start, capture.firstIndex, capture.lastIndex, request->searchPattern,
                              request->searchDontCare, request->direction);
}

void showNotFound() {
    printFormatted("\nNOT FOUND - press any key\n");
    waitForAnyKey();
}

char* patternText(std::uint16_t searchPattern, std::uint16_t searchDontCare, std::span<char, PATTERN_TEXT_SIZE> buffer) {
    return bitGroupsText(searchPattern, searchDontCare, 16, buffer);
}

std::optional<std::int16_t> findMatchingSample(std::span<const std::uint16_t, RING_SIZE> samples, int startIndex,
                                               int firstIndex, int lastIndex, std::uint16_t searchPattern,
                                               std::uint16_t searchDontCare, SearchDirection direction) {
    auto matches = [&](int i) { return sampleMatches(samples[static_cast<std::size_t>(i)], searchPattern, searchDontCare); };
    if (direction == SearchDirection::Forward) {
        // The two clamps keep i within 0..8191; firstIndex plays no part in this direction.
        const int end = std::min(lastIndex, RING_SIZE - 1);
        for (int i = std::max(startIndex, 0); i <= end; ++i)
            if (matches(i)) return static_cast<std::int16_t>(i);
    } else {
        const int end = std::max(firstIndex, 0);
        // i has to be signed: with end at 0 the loop stops when i reaches -1.
        for (int i = std::min(startIndex, RING_SIZE - 1); i >= end; --i)
            if (matches(i)) return static_cast<std::int16_t>(i);
    }
    return std::nullopt;
}

std::int16_t searchSamples(const Capture& capture, std::int16_t startIndex) {
    // All bits don't care, which fits any sample, as word | 0xFFFF equals 0xFFFF. A don't-care bit
    // has to be 1 in the pattern as well, or sampleMatches can never hold.
    std::uint16_t searchPattern = 0xFFFF;
    std::uint16_t searchDontCare = 0xFFFF;
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER DATA SEARCH\n");
    moveCursor(PATTERN_COLUMN, 4);
    printFormatted("FEDC BA98 7654 3210");
    moveCursor(PATTERN_COLUMN, PATTERN_ROW);
    std::array<char, PATTERN_TEXT_SIZE> text{};
    printFormatted("%s", patternText(searchPattern, searchDontCare, text));
    editBits(PATTERN_COLUMN, PATTERN_ROW, 16, searchPattern, searchDontCare);
    const SearchDirection direction = askDirection();
    // Stored before the scan, so that N can also repeat a search that found nothing.
    lastSearch() = SearchRequest{searchPattern, searchDontCare, direction};

    const auto found = findMatchingSample(capture.samples, startIndex, capture.firstIndex, capture.lastIndex,
                                          searchPattern, searchDontCare, direction);
    if (found) return *found;
    showNotFound();
    // To the caller this looks the same as a match at startIndex.
    return startIndex;
}

}  // namespace zap

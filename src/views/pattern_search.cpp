/*
 * Searches a capture's samples for a 16-bit pattern with don't-care bits, either from a text
 * screen that asks for pattern and direction or as a repeat of the last search. searchSamples
 * stores its request in one program-wide slot and findNextMatch reads it there, so a repeat finds
 * nothing until a search has been made. Both end in findMatchingSample, which cuts the indices to
 * the samples there are. A don't-care bit is 1 in both words, since sampleMatches ORs the
 * don't-care bits into the sample before it compares.
 */
#include "views/pattern_search.h"

#include <algorithm>
#include <array>

#include "model/bit_groups.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "settings/bit_editor.h"

namespace zap {

namespace {

// The first drawing of the pattern and the bit editor share this place; the heading stands one row
// above at the same column, so each digit keeps its bit number over it.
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
        const int c = readCharacterKey();
        const KeyBinding<DirectionKey>* entry =
            findKeyBinding(SEARCH_DIRECTION_KEYS, static_cast<KeyWord>(static_cast<unsigned char>(c)));
        if (entry == nullptr) continue;
        switch (entry->action) {
            case DirectionKey::Forward: return SearchDirection::Forward;
            case DirectionKey::Reverse: return SearchDirection::Reverse;
            case DirectionKey::Help: {
                const std::vector<HelpLine> lines = keyHelpOf(SEARCH_DIRECTION_KEYS);
                showKeyHelp("DATA SEARCH", lines);
                break;
            }
        }
    }
}

// Made at first use and kept from one search screen to the next; the reference lets the callers
// here replace or clear it.
std::optional<SearchRequest>& lastSearch() {
    static std::optional<SearchRequest> request;
    return request;
}

}  // namespace

std::optional<SearchRequest> lastSearchRequest() { return lastSearch(); }

void forgetLastSearchForTests() { lastSearch().reset(); }

std::optional<SampleIndex> findNextMatch(const Capture& capture, SampleIndex currentIndex) {
    const std::optional<SearchRequest> request = lastSearch();
    if (!request) return std::nullopt;
    const SampleStore& samples = capture.samples();
    const SampleIndex first = std::max<SampleIndex>(capture.firstIndex, 0);
    const SampleIndex last = std::min<SampleIndex>(capture.lastIndex, samples.size() - 1);
    if (first > last) return std::nullopt;
    const std::uint16_t pattern = request->searchPattern;
    const std::uint16_t dontCare = request->searchDontCare;
    // The bits that decide a match: while they keep their value, a run of
    // matching samples goes on, and the change summary says where they move.
    const auto relevant = static_cast<std::uint16_t>(~dontCare);
    // The range test comes first, so at() is not asked for an index outside the samples.
    const bool inRun = currentIndex >= first && currentIndex <= last && sampleMatches(samples.at(currentIndex), pattern, dontCare);
    if (request->direction == SearchDirection::Forward) {
        SampleIndex from = currentIndex + 1;
        if (inRun) {
            // With matches at 10..14 and currentIndex 12, the next relevant change is at 15, the
            // first sample that no longer matches, and the search goes on there. A pattern of
            // don't-cares only has no relevant bits, so the whole capture is one run without a
            // next match.
            const std::optional<SampleIndex> runEnd = samples.nextChange(relevant, currentIndex, last);
            if (!runEnd) return std::nullopt;
            from = *runEnd;
        }
        return findMatchingSample(samples, from, first, last, pattern, dontCare, SearchDirection::Forward);
    }
    SampleIndex from = currentIndex - 1;
    if (inRun) {
        // One past currentIndex, so that a run starting at currentIndex itself is found. With
        // matches at 10..14 and currentIndex 12 the start is 10 and the search goes down from 9; a
        // run that reaches back to first gives first - 1, which the test below turns away.
        const std::optional<SampleIndex> runStart = samples.previousChange(relevant, currentIndex + 1, first);
        from = (runStart ? *runStart : first) - 1;
    }
    if (from < first) return std::nullopt;
    return findMatchingSample(samples, from, first, last, pattern, dontCare, SearchDirection::Reverse);
}

void showNotFound() {
    printFormatted("\nNOT FOUND - press any key\n");
    waitForAnyKey();
}

// Sixteen digits, three spaces and the terminating zero fill the 20 characters of
// PATTERN_TEXT_SIZE.
char* patternText(std::uint16_t searchPattern, std::uint16_t searchDontCare, std::span<char, PATTERN_TEXT_SIZE> buffer) {
    return bitGroupsText(searchPattern, searchDontCare, 16, buffer);
}

std::optional<SampleIndex> findMatchingSample(const SampleStore& samples, SampleIndex startIndex, SampleIndex firstIndex,
                                              SampleIndex lastIndex, std::uint16_t searchPattern,
                                              std::uint16_t searchDontCare, SearchDirection direction) {
    // Indices outside the samples are never looked at, whatever the bounds say.
    if (direction == SearchDirection::Forward)
        return samples.findWord(searchPattern, searchDontCare, std::max<SampleIndex>(startIndex, 0),
                                std::min(lastIndex, samples.size() - 1), true);
    return samples.findWord(searchPattern, searchDontCare, std::min(startIndex, samples.size() - 1),
                            std::max<SampleIndex>(firstIndex, 0), false);
}

SampleIndex searchSamples(const Capture& capture, SampleIndex startIndex) {
    // All bits start as don't care: word | 0xFFFF equals 0xFFFF whatever the word, so the unedited
    // pattern matches every sample.
    std::uint16_t searchPattern = 0xFFFF;
    std::uint16_t searchDontCare = 0xFFFF;
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER DATA SEARCH\n");
    moveCursor(PATTERN_COLUMN, 4);
    printFormatted("FEDC BA98 7654 3210");
    moveCursor(PATTERN_COLUMN, PATTERN_ROW);
    std::array<char, PATTERN_TEXT_SIZE> text{};
    printFormatted("%s", patternText(searchPattern, searchDontCare, text));
    editBits(PATTERN_COLUMN, PATTERN_ROW, 16, searchPattern, searchDontCare, nullptr, SEARCH_PATTERN_KEYS, "DATA SEARCH");
    const SearchDirection direction = askDirection();
    // Stored before the search runs, so a pattern without a match from here can still be repeated
    // from another sample.
    lastSearch() = SearchRequest{searchPattern, searchDontCare, direction};

    const auto found = findMatchingSample(capture.samples(), startIndex, capture.firstIndex, capture.lastIndex,
                                          searchPattern, searchDontCare, direction);
    if (found) return *found;
    showNotFound();
    return startIndex;
}

}  // namespace zap

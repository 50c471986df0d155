#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "model/capture.h"
#include "settings/bit_editor.h"

namespace zap {

inline constexpr std::size_t PATTERN_TEXT_SIZE = 20;

enum class SearchDirection { Forward, Reverse };

// The pattern's keys, as the trigger screen's but for edges.
inline constexpr std::array<KeyBinding<BitKey>, 7> SEARCH_PATTERN_KEYS{{
    {KeyMatch::Character, characterOf(KEY_ENTER), BitKey::Done, "this pattern: then F or R"},
    {KeyMatch::Character, '0', BitKey::Zero, "the bit under the cursor: low"},
    {KeyMatch::Character, '1', BitKey::One, "the bit under the cursor: high"},
    {KeyMatch::Letter, 'X', BitKey::DontCare, "the bit under the cursor: either (don't care)"},
    {KeyMatch::ScanCode, KEY_LEFT, BitKey::Left, "the bit to the left"},
    {KeyMatch::ScanCode, KEY_RIGHT, BitKey::Right, "the bit to the right"},
    {KeyMatch::Character, '?', BitKey::Help, "these keys"},
}};

// The direction's keys, read as characters (a key without one is no answer).
enum class DirectionKey { Forward, Reverse, Help };
inline constexpr std::array<KeyBinding<DirectionKey>, 3> SEARCH_DIRECTION_KEYS{{
    {KeyMatch::Letter, 'F', DirectionKey::Forward, "search forward from the sample, it included"},
    {KeyMatch::Letter, 'R', DirectionKey::Reverse, "search back from the sample, it included"},
    {KeyMatch::Character, '?', DirectionKey::Help, "these keys"},
}};

// "XXXX 0000 0001 0000": bits 15..0 as X (don't care), 1 or 0. Returns the buffer.
char* patternText(std::uint16_t searchPattern, std::uint16_t searchDontCare, std::span<char, PATTERN_TEXT_SIZE> buffer);

constexpr bool sampleMatches(std::uint16_t word, std::uint16_t searchPattern, std::uint16_t searchDontCare) {
    return static_cast<std::uint16_t>(word | searchDontCare) == searchPattern;
}

// The nearest matching sample from startIndex on (forward, up to lastIndex)
// or back (reverse, down to firstIndex), the start itself first. Indices
// outside the array are never looked at, whatever the bounds say.
std::optional<SampleIndex> findMatchingSample(const SampleStore& samples, SampleIndex startIndex, SampleIndex firstIndex,
                                              SampleIndex lastIndex, std::uint16_t searchPattern,
                                              std::uint16_t searchDontCare, SearchDirection direction);

// What the last search on the search screen looked for, for N to repeat.
struct SearchRequest {
    std::uint16_t searchPattern;
    std::uint16_t searchDontCare;
    SearchDirection direction;
    bool operator==(const SearchRequest&) const = default;
};
std::optional<SearchRequest> lastSearchRequest();
void forgetLastSearchForTests();

// The last search again, to its next occurrence in its direction: past the
// run of matching samples currentIndex stands in, the nearest sample where
// the pattern starts to match again (forward, a run's first sample;
// reverse, its last). Nothing when there is none or no search yet.
std::optional<SampleIndex> findNextMatch(const Capture& capture, SampleIndex currentIndex);
// What the search says when nothing matches, on the text screen, and the key it waits for.
void showNotFound();

// The search screen: edit a pattern, pick a direction, search the
// capture's samples. Returns the match, or startIndex when there is none. Leaves its
// text on the screen.
SampleIndex searchSamples(const Capture& capture, SampleIndex startIndex);

}  // namespace zap

#pragma once

#include <cstdint>
#include <span>

#include "model/capture.h"
#include "platform/console/key_words.h"

namespace zap {

// What a view's paging keys ask for.
enum class ViewMove { Home, PageUp, Centre, End, PageDown, CursorLeft, CursorRight };

struct ViewKey {
    std::uint8_t scanCode;
    ViewMove move;
};

// Matched on the scan code alone, so the keypad's digits with Num Lock page too.
const ViewKey* findViewKey(std::span<const ViewKey> keys, KeyWord key);

// A view of `positions` consecutive samples of the array: the listing's
// rows, the timing view's columns. Its first sample moves by `step`, opens
// and lands a search result with the trigger at `centre`, and End or PgDn
// stop with lastIndex `endReach` positions after the first.
struct Paging {
    int positions;
    int step;
    int centre;
    int endReach;

    // Whatever firstIndex and lastIndex hold, the view lies inside the array.
    constexpr std::int16_t keepInSamples(int first) const {
        if (first < 0) return 0;
        if (first > RING_SIZE - positions) return static_cast<std::int16_t>(RING_SIZE - positions);
        return static_cast<std::int16_t>(first);
    }
    // An index outside the view starting at `first` goes to its centre position.
    constexpr std::int16_t keepInView(int index, int first) const {
        if (index < first || index > first + positions - 1) return static_cast<std::int16_t>(first + centre);
        return static_cast<std::int16_t>(index);
    }
    // The first sample of a newly opened view (and of the keypad centre key).
    std::int16_t opening(int firstIndex) const;
    // The first sample after a paging key; the cursor keys leave it alone.
    std::int16_t afterMove(ViewMove move, int first, int firstIndex, int lastIndex) const;
    // The first sample that puts a search result at `centre`, within the bounds.
    std::int16_t forResult(int result, int firstIndex, int lastIndex) const;

    bool operator==(const Paging&) const = default;
};

}  // namespace zap

/*
 * Computes the first sample a view shows after it opens, moves or jumps to a search result.
 * Positions are limited by the capture's first index and by the last start that still leaves
 * endReach samples after it, then pass through keepInSamples. A key lookup maps scan codes to view
 * entries.
 */
#include "views/paging.h"

namespace zap {

const ViewKey* findViewKey(std::span<const ViewKey> keys, KeyWord key) {
    for (const ViewKey& entry : keys)
        if (entry.scanCode == scanCodeOf(key)) return &entry;
    return nullptr;
}

std::int16_t Paging::opening(int firstIndex) const {
    // Places the trigger centre samples after the first one shown, unless the capture begins later
    // than that.
    const int home = TRIGGER_INDEX - centre;
    return keepInSamples(firstIndex > home ? firstIndex : home);
}

std::int16_t Paging::afterMove(ViewMove move, int first, int firstIndex, int lastIndex) const {
    const int lastFirst = lastIndex - endReach;
    int moved = first;
    switch (move) {
        case ViewMove::Home: moved = firstIndex; break;
        case ViewMove::PageUp:
            moved = first - step;
            if (moved < firstIndex) moved = firstIndex;
            break;
        case ViewMove::Centre: return opening(firstIndex);
        case ViewMove::End: moved = lastFirst; break;
        case ViewMove::PageDown:
            moved = first + step;
            if (moved > lastFirst) moved = lastFirst;
            break;
        // Cursor moves leave the page where it is.
        case ViewMove::CursorLeft:
        case ViewMove::CursorRight: break;
    }
    return keepInSamples(moved);
}

std::int16_t Paging::forResult(int result, int firstIndex, int lastIndex) const {
    int first = result - centre;
    if (first < firstIndex) first = firstIndex;
    // Applied after the start limit, so the end limit wins where the two conflict.
    if (first > lastIndex - endReach) first = lastIndex - endReach;
    return keepInSamples(first);
}

}  // namespace zap

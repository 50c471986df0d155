/*
 * Works out which sample a view starts at when it opens, pages or shows a search result. The
 * results all pass through keepInSamples last, which corrects bounds that don't suit a short
 * capture.
 */
#include "views/paging.h"

namespace zap {

SampleIndex Paging::opening(SampleIndex firstIndex, SampleIndex clockOrigin) const {
    const SampleIndex home = clockOrigin - centre;
    return keepInSamples(firstIndex > home ? firstIndex : home);
}

SampleIndex Paging::afterMove(ViewMove move, SampleIndex first, SampleIndex firstIndex, SampleIndex lastIndex,
                              SampleIndex clockOrigin) const {
    // The furthest start for paging, which puts lastIndex endReach positions into the view.
    const SampleIndex lastFirst = lastIndex - endReach;
    SampleIndex moved = first;
    switch (move) {
        case ViewMove::Home: moved = firstIndex; break;
        case ViewMove::PageUp:
            moved = first - step;
            if (moved < firstIndex) moved = firstIndex;
            break;
        case ViewMove::Centre: return opening(firstIndex, clockOrigin);
        case ViewMove::End: moved = lastFirst; break;
        case ViewMove::PageDown:
            moved = first + step;
            if (moved > lastFirst) moved = lastFirst;
            break;
        case ViewMove::CursorLeft:
        case ViewMove::CursorRight: break;
    }
    return keepInSamples(moved);
}

SampleIndex Paging::forResult(SampleIndex result, SampleIndex firstIndex, SampleIndex lastIndex) const {
    SampleIndex first = result - centre;
    if (first < firstIndex) first = firstIndex;
    // This limit is tested last and so wins: with centre 10, endReach 20 and lastIndex 505, result
    // 500 gives 490, then 485, and stands at position 15.
    if (first > lastIndex - endReach) first = lastIndex - endReach;
    return keepInSamples(first);
}

}  // namespace zap

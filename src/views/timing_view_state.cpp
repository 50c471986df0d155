/*
 * Works out where the timing view's window, cursor and zoom go when it is opened, paged, zoomed or
 * sent to a sample. Paging, zooming and placing first pull the state into the samples, then ask a
 * Paging for the new left edge, and fit the cursor to that edge last. jumpToChange goes through
 * moveCursorTo, which hands a sample outside the window to placeSearchResult.
 */
#include "views/timing_view_state.h"

#include <algorithm>

#include "views/pulse_measurement.h"

namespace zap {

TimingViewState openingViewState(const Capture& capture, int columns) {
    TimingViewState state;
    const Paging paging = timingPagingOf(state, columns, capture.sampleCount());
    state.leftIndex = paging.opening(capture.firstIndex, capture.clockOrigin);
    state.cursorIndex = paging.keepInView(capture.clockOrigin, state.leftIndex);
    return state;
}

void keepViewInSamples(TimingViewState& state, int columns, SampleIndex sampleCount) {
    // The order matters: the window's positions depend on the zoom, and whether the cursor is in
    // view depends on the left edge, so zoom, edge and cursor are corrected in turn.
    state.zoom = keepZoomInRange(state.zoom, coarsestZoomFor(sampleCount, columns));
    const Paging paging = timingPagingOf(state, columns, sampleCount);
    state.leftIndex = paging.keepInSamples(state.leftIndex);
    state.cursorIndex = paging.keepInView(state.cursorIndex, state.leftIndex);
}

namespace {

// One column left or right: a sample at the fine levels, the first sample
// of the neighbouring column at the coarse ones; never out of the window.
void stepCursor(TimingViewState& state, int direction, int columns, SampleIndex sampleCount) {
    const Paging paging = timingPagingOf(state, columns, sampleCount);
    // With 4 samples per column, the left edge at 100 and the cursor on 110, the column is 2:
    // right goes to 112, left to 104 and not to 108, its own column's start.
    const SampleIndex column = columnOfSample(state.cursorIndex, state.leftIndex, state.zoom);
    const SampleIndex target = zoomScale(state.zoom).samplesPerColumn > 1
                                   ? firstSampleOfColumn(column + direction, state.leftIndex, state.zoom)
                                   : state.cursorIndex + direction;
    // A target outside leaves the cursor where it is. The sample count is tested too, as a short
    // capture can end before the window does.
    if (target >= state.leftIndex && target <= state.leftIndex + paging.positions - 1 && target < sampleCount)
        state.cursorIndex = target;
}

}  // namespace

void applyViewMove(TimingViewState& state, ViewMove move, const Capture& capture, int columns) {
    const SampleIndex count = capture.sampleCount();
    keepViewInSamples(state, columns, count);
    switch (move) {
        case ViewMove::CursorLeft: stepCursor(state, -1, columns, count); return;
        case ViewMove::CursorRight: stepCursor(state, +1, columns, count); return;
        default: break;
    }
    const Paging paging = timingPagingOf(state, columns, count);
    state.leftIndex = paging.afterMove(move, state.leftIndex, capture.firstIndex, capture.pagingLastIndex(), capture.clockOrigin);
    state.cursorIndex = paging.keepInView(state.cursorIndex, state.leftIndex);
}

namespace {

// The window at another level that keeps `kept` in pixel column `column`.
void zoomKeeping(TimingViewState& state, int zoom, SampleIndex kept, SampleIndex column, int columns, SampleIndex count) {
    const ZoomScale scale = zoomScale(zoom);
    const Paging paging = timingPagingAt(columns, zoom, count);
    // The distance in samples from the left edge to the column at the new level: column 100 gives
    // 400 at 4 samples per column and 12 at 8 columns per sample.
    SampleIndex offset = scale.samplesPerColumn > 1 ? column * scale.samplesPerColumn : column / scale.columnsPerSample;
    if (offset > paging.positions - 1) offset = paging.positions - 1;
    state.zoom = zoom;
    // Near an end of the capture the left edge is moved back inside, and the kept sample then
    // lands in another column.
    state.leftIndex = paging.keepInSamples(kept - offset);
    state.cursorIndex = paging.keepInView(state.cursorIndex, state.leftIndex);
}

}  // namespace

SampleIndex sampleAtColumn(const TimingViewState& state, SampleIndex column, int columns, SampleIndex count) {
    const Paging paging = timingPagingOf(state, columns, count);
    // With 200 samples and the left edge at 0, last is 199 even if the window has more positions,
    // so a column beyond the samples gives 199.
    const SampleIndex last = std::min(state.leftIndex + paging.positions - 1, count - 1);
    const SampleIndex index = firstSampleOfColumn(std::clamp<SampleIndex>(column, 0, columns - 1), state.leftIndex, state.zoom);
    // std::clamp needs its bounds in order; the inner min keeps them so when the left edge lies
    // past the last sample.
    return std::clamp(index, std::min(state.leftIndex, last), last);
}

void zoomAround(TimingViewState& state, int level, SampleIndex column, int columns, SampleIndex count) {
    keepViewInSamples(state, columns, count);
    const int zoom = keepZoomInRange(level, coarsestZoomFor(count, columns));
    if (zoom == state.zoom) return;
    column = std::clamp<SampleIndex>(column, 0, columns - 1);
    // The sample under the column is looked up before zoomKeeping changes the state, so at the old
    // level.
    zoomKeeping(state, zoom, sampleAtColumn(state, column, columns, count), column, columns, count);
}

void zoomTo(TimingViewState& state, int level, int columns, SampleIndex count) {
    keepViewInSamples(state, columns, count);
    const int zoom = keepZoomInRange(level, coarsestZoomFor(count, columns));
    if (zoom == state.zoom) return;
    zoomKeeping(state, zoom, state.cursorIndex, columnOfSample(state.cursorIndex, state.leftIndex, state.zoom), columns, count);
}

void placeSearchResult(TimingViewState& state, SampleIndex index, const Capture& capture, int columns) {
    keepViewInSamples(state, columns, capture.sampleCount());
    const Paging paging = timingPagingOf(state, columns, capture.sampleCount());
    state.leftIndex = paging.forResult(index, capture.firstIndex, capture.pagingLastIndex());
    state.cursorIndex = paging.keepInView(index, state.leftIndex);
}

void moveCursorTo(TimingViewState& state, SampleIndex index, const Capture& capture, int columns) {
    keepViewInSamples(state, columns, capture.sampleCount());
    const Paging paging = timingPagingOf(state, columns, capture.sampleCount());
    // Only the window is tested here, so the index must already be a sample of the capture.
    if (index >= state.leftIndex && index <= state.leftIndex + paging.positions - 1)
        state.cursorIndex = index;
    else
        placeSearchResult(state, index, capture, columns);
}

bool jumpToChange(TimingViewState& state, bool forward, const Capture& capture, int columns) {
    if (!state.channel) return false;
    const std::optional<SampleIndex> change = forward ? nextChange(capture, *state.channel, state.cursorIndex)
                                                      : previousChange(capture, *state.channel, state.cursorIndex);
    if (!change) return false;
    moveCursorTo(state, *change, capture, columns);
    return true;
}

}  // namespace zap

/*
 * Moves the timing view's window and cursor in answer to paging, zooming, search results and jumps
 * between changes. A move derives a Paging from the zoom level and the trace width, then takes the
 * new left edge and cursor from it. The left edge is settled before the cursor, because the
 * cursor's range is measured from that edge. A jump goes through moveCursorTo, which falls back on
 * placeSearchResult when the window has to move.
 */
#include "views/timing_view_state.h"

#include "views/pulse_measurement.h"

namespace zap {

TimingViewState openingViewState(const Capture& capture, int columns) {
    TimingViewState state;
    const Paging paging = timingPagingOf(state, columns);
    state.leftIndex = paging.opening(capture.firstIndex);
    state.cursorIndex = paging.keepInView(TRIGGER_INDEX, state.leftIndex);
    return state;
}

void keepViewInSamples(TimingViewState& state, int columns) {
    // The zoom comes first: it decides how many samples the window holds, and so the limits that
    // the next two steps apply.
    state.zoom = keepZoomInRange(state.zoom);
    const Paging paging = timingPagingOf(state, columns);
    state.leftIndex = paging.keepInSamples(state.leftIndex);
    state.cursorIndex = paging.keepInView(state.cursorIndex, state.leftIndex);
}

namespace {

// One column left or right: a sample at the fine levels, the first sample
// of the neighbouring column at the coarse ones; never out of the window.
void stepCursor(TimingViewState& state, int direction, int columns) {
    const Paging paging = timingPagingOf(state, columns);
    const int column = columnOfSample(state.cursorIndex, state.leftIndex, state.zoom);
    // At 4 samples a column, a cursor 6 samples into the window is in column 1: Left takes it to
    // offset 0, Right to offset 8.
    const int target = zoomScale(state.zoom).samplesPerColumn > 1
                           ? firstSampleOfColumn(column + direction, state.leftIndex, state.zoom)
                           : state.cursorIndex + direction;
    // A step past either edge is dropped and the window does not scroll.
    if (target >= state.leftIndex && target <= state.leftIndex + paging.positions - 1 && target < RING_SIZE)
        state.cursorIndex = static_cast<std::int16_t>(target);
}

}  // namespace

void applyViewMove(TimingViewState& state, ViewMove move, const Capture& capture, int columns) {
    keepViewInSamples(state, columns);
    switch (move) {
        case ViewMove::CursorLeft: stepCursor(state, -1, columns); return;
        case ViewMove::CursorRight: stepCursor(state, +1, columns); return;
        default: break;
    }
    const Paging paging = timingPagingOf(state, columns);
    state.leftIndex = paging.afterMove(move, state.leftIndex, capture.firstIndex, capture.lastIndex);
    state.cursorIndex = paging.keepInView(state.cursorIndex, state.leftIndex);
}

void zoomTo(TimingViewState& state, int level, int columns) {
    keepViewInSamples(state, columns);
    const int zoom = keepZoomInRange(level);
    if (zoom == state.zoom) return;
    // The column must be read before state.zoom changes. A cursor 100 samples in at 2:1 is in
    // column 200; at 1:2 that column is 400 samples in, so the window starts 400 before the
    // cursor.
    const int column = columnOfSample(state.cursorIndex, state.leftIndex, state.zoom);
    const ZoomScale scale = zoomScale(zoom);
    const Paging paging = timingPagingAt(columns, zoom);
    int offset = scale.samplesPerColumn > 1 ? column * scale.samplesPerColumn : column / scale.columnsPerSample;
    // The old column can lie past the new window's last sample: with 620 columns, column 619 at
    // 1:1 gives 619 / 8 = 77 at 8:1, where the 77 positions end at 76.
    if (offset > paging.positions - 1) offset = paging.positions - 1;
    state.zoom = zoom;
    state.leftIndex = paging.keepInSamples(state.cursorIndex - offset);
    state.cursorIndex = paging.keepInView(state.cursorIndex, state.leftIndex);
}

void placeSearchResult(TimingViewState& state, int index, const Capture& capture, int columns) {
    keepViewInSamples(state, columns);
    const Paging paging = timingPagingOf(state, columns);
    state.leftIndex = paging.forResult(index, capture.firstIndex, capture.lastIndex);
    state.cursorIndex = paging.keepInView(index, state.leftIndex);
}

void moveCursorTo(TimingViewState& state, int index, const Capture& capture, int columns) {
    keepViewInSamples(state, columns);
    const Paging paging = timingPagingOf(state, columns);
    if (index >= state.leftIndex && index <= state.leftIndex + paging.positions - 1)
        state.cursorIndex = static_cast<std::int16_t>(index);
    else
        placeSearchResult(state, index, capture, columns);
}

bool jumpToChange(TimingViewState& state, bool forward, const Capture& capture, int columns) {
    if (!state.channel) return false;
    const std::optional<int> change = forward ? nextChange(capture, *state.channel, state.cursorIndex)
                                              : previousChange(capture, *state.channel, state.cursorIndex);
    if (!change) return false;
    moveCursorTo(state, *change, capture, columns);
    return true;
}

}  // namespace zap

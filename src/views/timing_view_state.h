#pragma once

#include <cstdint>
#include <optional>

#include "model/capture.h"
#include "views/paging.h"
#include "views/timing_zoom.h"

namespace zap {

// What the timing view shows, whatever picture draws it: the window's first
// sample, the cursor, the zoom level, the marker and the selected channel.
// The functions below change it for a picture whose traces are `columns`
// pixel columns wide, and keep every index inside the capture's samples.
struct TimingViewState {
    SampleIndex leftIndex = 0;
    SampleIndex cursorIndex = 0;
    int zoom = OPENING_ZOOM;
    std::optional<SampleIndex> marker;
    std::optional<int> channel;

    bool operator==(const TimingViewState&) const = default;
};

// The coarsest level for a capture on a picture `columns` wide.
inline int coarsestZoomOf(const Capture& capture, int columns) { return coarsestZoomFor(capture.sampleCount(), columns); }

inline Paging timingPagingOf(const TimingViewState& state, int columns, SampleIndex sampleCount = RING_SIZE) {
    return timingPagingAt(columns, state.zoom, sampleCount);
}

// The window as the view opens it: the opening level, clock 0 at the
// centre (or the capture's first sample at the left), the cursor on it.
TimingViewState openingViewState(const Capture& capture, int columns);

// The window inside the samples and the cursor inside the window (at its
// centre when it was not).
void keepViewInSamples(TimingViewState& state, int columns, SampleIndex sampleCount = RING_SIZE);

// A paging key: the window moves and a cursor left outside it goes to its
// centre; Left and Right step the cursor by one column within the window.
void applyViewMove(TimingViewState& state, ViewMove move, const Capture& capture, int columns);

// Another level; the cursor stays on its sample and, as far as the samples
// allow, in its column on the screen.
void zoomTo(TimingViewState& state, int level, int columns, SampleIndex sampleCount = RING_SIZE);

// Another level around a pixel column of the window (the mouse wheel's
// pointer): the sample there stays in that column as far as the samples
// allow; the cursor stays on its sample while it is still in the window.
void zoomAround(TimingViewState& state, int level, SampleIndex column, int columns, SampleIndex sampleCount = RING_SIZE);

// The sample a pixel column of the window shows, inside the capture.
SampleIndex sampleAtColumn(const TimingViewState& state, SampleIndex column, int columns, SampleIndex sampleCount = RING_SIZE);

// A search result: the window puts it at the centre, within the capture.
void placeSearchResult(TimingViewState& state, SampleIndex index, const Capture& capture, int columns);
// The cursor to a sample, the window moving only when the sample is outside it.
void moveCursorTo(TimingViewState& state, SampleIndex index, const Capture& capture, int columns);

// The cursor to the selected channel's next (previous) change; false, with
// nothing moved, when there is none or no channel is selected.
bool jumpToChange(TimingViewState& state, bool forward, const Capture& capture, int columns);

}  // namespace zap

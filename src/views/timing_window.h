#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/annotation.h"
#include "model/capture.h"
#include "platform/graphics/graphics.h"
#include "views/paging.h"
#include "views/timing_view_state.h"
#include "views/timing_zoom.h"

namespace zap {

// The waveform picture of the timing view: at the opening zoom level 310
// sample positions, two pixel columns each from x = 20, one trace per
// channel, a cursor drawn in XOR. Drawn with the graphics calls alone, so the
// view and a picture export draw the same thing.
inline constexpr int WINDOW_POSITIONS = 310;
inline constexpr int WINDOW_CENTRE = 155;
inline constexpr int WINDOW_STEP = 150;
// Highest window whose 310 positions all lie inside the sample array.
inline constexpr int WINDOW_LAST_LEFT = RING_SIZE - WINDOW_POSITIONS;

inline constexpr int TRACE_LEFT_X = 20;
inline constexpr int CURSOR_TOP_Y = 40;
inline constexpr int CURSOR_BOTTOM_Y = 199;
inline constexpr int TITLE_Y = 5;
inline constexpr int READOUT_Y = 20;
// Under the readout, above the cursor's reach: what a capture without a
// trigger says.
inline constexpr int NO_TRIGGER_Y = 30;
inline constexpr int SCREEN_CENTRE_X = 319;
inline constexpr int LABEL_X = 2;
inline constexpr int CHANNEL_SPACING = 10;
// The marker's row and the measurement's, in the empty band at the bottom;
// the cursor and the marker stop above the rows that are shown.
inline constexpr int MARKER_ROW_Y = 182;
inline constexpr int MEASUREMENT_ROW_Y = 191;
inline constexpr int ROW_X = 0;
inline constexpr const char* TIMING_TITLE = "ZAP LOGIC ANALYZER - TIMING";
inline constexpr const char* NO_TRIGGER_NOTE = "NO TRIGGER - STOPPED BY KEY";

constexpr int labelY(int channel) { return 42 + CHANNEL_SPACING * channel; }
constexpr int traceY(int channel, bool high) { return (high ? 43 : 47) + CHANNEL_SPACING * channel; }
constexpr int positionX(int index, int leftIndex) { return TRACE_LEFT_X + 2 * (index - leftIndex); }

// The pixel columns of the traces, x = 20..639, at every zoom level.
inline constexpr int TRACE_COLUMNS = GRAPHICS_WIDTH - TRACE_LEFT_X;

inline constexpr Paging TIMING_PAGING = timingPagingAt(TRACE_COLUMNS, OPENING_ZOOM);
static_assert(TIMING_PAGING == Paging{WINDOW_POSITIONS, WINDOW_STEP, WINDOW_CENTRE, WINDOW_POSITIONS - 1});

// A cursor outside the window goes to its centre position.
constexpr std::int16_t keepCursorInWindow(int cursorIndex, int leftIndex) {
    return TIMING_PAGING.keepInView(cursorIndex, leftIndex);
}

// The traces stop before this index: at most 309 samples, and never the
// last two of the capture window.
constexpr int traceEnd(int leftIndex, int lastIndex) {
    const int windowEnd = leftIndex + WINDOW_POSITIONS - 1;
    return lastIndex - 1 < windowEnd ? lastIndex - 1 : windowEnd;
}

// One horizontal line of a trace: a run of equal bits.
struct TraceSegment {
    int x1;
    int x2;
    int y;
    bool operator==(const TraceSegment&) const = default;
};
using TraceSegments = std::array<TraceSegment, WINDOW_POSITIONS>;

// The runs of channel's bit from leftIndex up to (not including) endIndex,
// for a window inside the array; returns how many were stored.
std::size_t traceSegments(std::span<const std::uint16_t, RING_SIZE> samples, int leftIndex, int endIndex, int channel,
                          TraceSegments& segments);

// Clears the picture and draws the title, the channel labels and the traces
// of the capture's samples.
void drawTimingWindow(const Capture& capture, std::int16_t leftIndex);
// Toggles the cursor line and, with showReadout, rewrites the readout row of
// the cursor's sample.
void drawTimingCursor(const Capture& capture, std::int16_t leftIndex, std::int16_t cursorIndex, bool showReadout);

// The same at any zoom level, with the selected channel's label marked and
// the level shown when it is not the opening one. Every function here draws
// the state as keepViewInSamples would leave it.
void drawTimingWindow(const Capture& capture, const TimingViewState& state);
// Toggles the state's cursor line, drawn in XOR down to the rows that are shown.
void toggleTimingCursor(const TimingViewState& state);
// Toggles the dotted marker line when the marker lies in the window.
void toggleTimingMarker(const TimingViewState& state);
// Rewrites the cursor's readout, the marker's row and the measurement row
// (those of them that the state has).
void writeTimingRows(const Capture& capture, const TimingViewState& state);
// The whole picture: window, marker, cursor and rows; with annotations, their
// rows under the traces.
void drawTimingPicture(const Capture& capture, const TimingViewState& state, const Annotations* annotations = nullptr);

}  // namespace zap

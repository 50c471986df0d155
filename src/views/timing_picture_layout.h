#pragma once

#include "model/capture.h"
#include "platform/graphics/graphics.h"
#include "views/paging.h"
#include "views/timing_zoom.h"

namespace zap {

// Where the fixed timing picture puts things on its 640x200 pixels: at the
// opening zoom level 310 sample positions, two pixel columns each from
// x = 20, one trace per channel ten pixels apart, the cursor from y = 40.
inline constexpr int WINDOW_POSITIONS = 310;
inline constexpr int WINDOW_CENTRE = 155;
inline constexpr int WINDOW_STEP = 150;
// Highest window whose 310 positions all lie inside the 8192 samples.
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
// A capture read from another tool's file was never stopped by a key here.
inline constexpr const char* FILE_NO_TRIGGER_NOTE = "NO TRIGGER";

// Channel rows from the top (a capture of more channels than fit shows
// as many as fit, the selected one among them).
constexpr int labelY(int row) { return 42 + CHANNEL_SPACING * row; }
constexpr int traceY(int row, bool high) { return (high ? 43 : 47) + CHANNEL_SPACING * row; }
constexpr int positionX(SampleIndex index, SampleIndex leftIndex) {
    return static_cast<int>(TRACE_LEFT_X + 2 * (index - leftIndex));
}
// Rows of traces above the marker's row, and above the annotation band.
inline constexpr int TRACE_ROWS = 14;
inline constexpr int TRACE_ROWS_ABOVE_ANNOTATIONS = 5;

// The pixel columns of the traces, x = 20..639, at every zoom level.
inline constexpr int TRACE_COLUMNS = GRAPHICS_WIDTH - TRACE_LEFT_X;

inline constexpr Paging TIMING_PAGING = timingPagingAt(TRACE_COLUMNS, OPENING_ZOOM);
static_assert(TIMING_PAGING == Paging{WINDOW_POSITIONS, WINDOW_STEP, WINDOW_CENTRE, WINDOW_POSITIONS - 1});

}  // namespace zap

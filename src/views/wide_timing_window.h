#pragma once

#include <optional>
#include <string>

#include "model/annotation.h"
#include "model/capture.h"
#include "model/channel_names.h"
#include "platform/graphics/wide_presenter.h"
#include "views/timing_view_state.h"
#include "views/wide_layout.h"

namespace zap {

// Beside the cursor's readout: the mark of a sample whose timer delivery
// came late, and what a capture without a trigger says.
inline constexpr const char* WIDE_LATE_MARK = "  *";
inline constexpr const char* WIDE_NO_TRIGGER_NOTE = "NO TRIGGER";

// What the wide picture shows of the timing view: its window, cursor and
// marker, the selected channel, and the readout rows below the cursor's.
struct WideTimingState {
    SampleIndex leftIndex = 0;
    int zoom = OPENING_ZOOM;
    // The window in braille dot columns, and in samples.
    int columns = 1;
    SampleIndex samples = 1;
    SampleIndex cursorIndex = 0;
    std::optional<SampleIndex> markerIndex;
    std::optional<int> selectedChannel;
    std::string markerText;
    std::string measurementText;
    std::string zoomText;
    // The view's owner's line on the title's row (repeat mode's); empty: none.
    std::string ownerLine;
};

// The view's state for a window `columns` braille dots wide, with the texts
// of its marker and measurement rows and of its zoom level.
WideTimingState wideTimingState(const Capture& capture, const TimingViewState& state, int columns);

// The picture x where sample index starts (the column holding it when
// zoomed out), for a picture `width` pixels wide showing the state's window.
int widePixelOf(const WideTimingState& state, int width, SampleIndex index);

// Fills the scene for the grid: the title, labels with names, the ruler and
// trigger mark, a trace for each channel there is room for (the selected
// one among them) with an edge at every change, cursor and marker, the
// annotation rows the layout has room for, the readout rows.
void paintWideTiming(const Capture& capture, const ChannelNames& names, const WideTimingState& state,
                     const WideLayout& layout, const WideGrid& grid, WideScene& scene,
                     const Annotations* annotations = nullptr);

}  // namespace zap

#pragma once

#include <optional>
#include <string>

#include "model/capture.h"
#include "model/channel_names.h"
#include "platform/graphics/wide_presenter.h"
#include "views/wide_layout.h"

namespace zap {

// What the wide picture shows of the timing view: its window, cursor and
// marker, the selected channel, and the readout rows below the cursor's.
struct WideTimingState {
    int leftIndex = 0;
    int samples = 1;
    int cursorIndex = 0;
    std::optional<int> markerIndex;
    std::optional<int> selectedChannel;
    std::string markerText;
    std::string measurementText;
    std::string zoomText;
};

// The picture x of the first pixel of sample index, for a picture `width` wide showing the state's window.
int widePixelOf(const WideTimingState& state, int width, int index);

// Fills the scene for the grid: the title, labels with names, the ruler and
// trigger mark, five traces with an edge at every change, cursor and marker,
// the readout rows. A grid below 80x25 gets a notice instead.
void paintWideTiming(const Capture& capture, const ChannelNames& names, const WideTimingState& state,
                     const WideLayout& layout, const WideGrid& grid, WideScene& scene);

}  // namespace zap

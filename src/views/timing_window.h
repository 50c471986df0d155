#pragma once

#include <cstdint>
#include <optional>

#include "model/annotation.h"
#include "model/capture.h"
#include "views/timing_picture_layout.h"
#include "views/timing_view_state.h"

namespace zap {

// The waveform picture of the timing view, drawn with the graphics calls
// alone, so the view and a picture export draw the same thing. Every
// function here draws the state as keepViewInSamples would leave it.

// The first channel the picture shows and how many, for this many rows:
// from channel 0, or far enough on that the selected channel shows.
struct ShownChannels {
    int first = 0;
    int count = 0;
};
ShownChannels shownChannels(int channelCount, std::optional<int> selected, int rows);

// Clears the picture and draws the title, the channel labels (the selected
// one marked) and the traces, and the zoom level when it is not the
// opening one; with annotations, only the channels above their band.
void drawTimingWindow(const Capture& capture, const TimingViewState& state, bool annotationsShown = false);
// Toggles the state's cursor line, drawn in XOR down to the rows that are shown.
void toggleTimingCursor(const TimingViewState& state, SampleIndex sampleCount = RING_SIZE);
// Toggles the dotted marker line when the marker lies in the window.
void toggleTimingMarker(const TimingViewState& state, SampleIndex sampleCount = RING_SIZE);
// Rewrites the cursor's readout, the marker's row and the measurement row
// (those of them that the state has).
void writeTimingRows(const Capture& capture, const TimingViewState& state);
// The whole picture: window, marker, cursor and rows; with annotations, their
// rows under the traces.
void drawTimingPicture(const Capture& capture, const TimingViewState& state, const Annotations* annotations = nullptr);

}  // namespace zap

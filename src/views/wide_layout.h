#pragma once

#include <array>
#include <optional>
#include <vector>

#include "model/capture.h"

namespace zap {

// Where the wide timing picture puts things on a terminal of columns x rows
// cells (rows counted from 0): the title row, the ruler's values, then the
// picture area (the ruler's tick row and one band of traceRows rows per
// channel) right of the label column, and the readout rows at the bottom:
// the cursor's row, the marker's, the measurement's.
struct WideLayout {
    int columns = 0;
    int rows = 0;
    int labelColumns = 0;
    int rulerValueRow = 1;
    int rulerTickRow = 2;
    int traceTopRow = 3;
    int traceRows = 0;
    // The decoders' annotation rows, under the traces.
    int annotationTopRow = 0;
    int annotationRows = 0;
    int cursorReadoutRow = 0;
    int markerReadoutRow = 0;
    int measurementRow = 0;

    // The channel bands there is room for: every channel's, or as many as
    // fit at one row each when the channels are more than the rows.
    int channelRows = CHANNEL_COUNT;

    // Cells across the picture area; the last column is left free.
    int traceColumns() const { return columns - labelColumns - 1; }
    int traceRow(int band) const { return traceTopRow + band * traceRows; }
    // The picture area's rows: the tick row and the traces.
    int areaRows() const { return 1 + channelRows * traceRows; }
    bool operator==(const WideLayout&) const = default;
};

inline constexpr int WIDE_SMALLEST_COLUMNS = 80;
inline constexpr int WIDE_SMALLEST_ROWS = 24;
// Longest channel name the label column shows.
inline constexpr int WIDE_NAME_LENGTH = 8;

// Annotation rows a layout makes room for in any case; more where the
// traces keep two rows each with them. The traces stay at least two rows
// tall at 80x24 with five.
inline constexpr int WIDE_ANNOTATION_ROWS = 5;
// The label column takes at most this share of the columns for the
// annotation rows' labels ("uart rx-data"), and only the columns beyond
// WIDE_SMALLEST_COLUMNS; longer ones are shortened.
inline constexpr int WIDE_ROW_LABEL_SHARE = 5;

// The layout for a terminal, with the label column wide enough for the
// longest name (cut at WIDE_NAME_LENGTH) and the channel number, and for
// the longest annotation row label as far as WIDE_ROW_LABEL_SHARE allows,
// room under the traces for annotationRows rows (WIDE_ANNOTATION_ROWS,
// or as many as leave the traces two rows each), and a band for each of
// channelCount channels, at least two rows tall where they fit, else one
// row each for as many as fit; nothing below 80x24.
std::optional<WideLayout> wideLayoutFor(int columns, int rows, int longestName, int annotationRows = 0,
                                        int channelCount = CHANNEL_COUNT, int longestRowLabel = 0);

// The window's first sample after its width changed to `samples`: the cursor
// keeps its place in the window (as a fraction of the width) where that fits
// the samples, and is never outside the window.
SampleIndex wideWindowLeft(SampleIndex oldLeft, SampleIndex oldSamples, SampleIndex samples, SampleIndex cursorIndex,
                           SampleIndex sampleCount = RING_SIZE);

// One tick of the time ruler: where it stands in samples from the window's
// first sample (a fraction where the time falls between two samples), and
// its label.
struct RulerTick {
    double offset = 0.0;
    long long value = 0;  // in the ruler's unit
    std::array<char, 16> label{};
};

struct Ruler {
    long long stepNanoseconds = 0;
    long long stepMicroseconds = 0;  // 0 for a step below 1 us
    bool milliseconds = false;
    bool nanoseconds = false;
    std::vector<RulerTick> ticks;
};

// Ticks at round times from clock 0 (1, 2 or 5 times a power of ten
// nanoseconds), labelled in ms when the step is 1 ms or more, in us from
// 1 us, else in ns, as far apart as their labels need on traceColumns cells
// showing `samples` samples. The times are those of the listing. No ticks
// without a time base.
Ruler wideRuler(SampleIndex leftIndex, SampleIndex samples, int traceColumns, const TimeBase& timeBase,
                SampleIndex clockOrigin = TRIGGER_INDEX);

}  // namespace zap

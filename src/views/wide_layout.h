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

    // Cells across the picture area; the last column is left free.
    int traceColumns() const { return columns - labelColumns - 1; }
    int traceRow(int channel) const { return traceTopRow + channel * traceRows; }
    // The picture area's rows: the tick row and the traces.
    int areaRows() const { return 1 + CHANNEL_COUNT * traceRows; }
    bool operator==(const WideLayout&) const = default;
};

inline constexpr int WIDE_SMALLEST_COLUMNS = 80;
inline constexpr int WIDE_SMALLEST_ROWS = 25;
// Longest channel name the label column shows.
inline constexpr int WIDE_NAME_LENGTH = 8;

// Annotation rows a layout makes room for; the traces stay at least two
// rows tall at 80x25 with all of them.
inline constexpr int WIDE_ANNOTATION_ROWS = 5;

// The layout for a terminal, with the label column wide enough for the
// longest name (cut at WIDE_NAME_LENGTH) and room under the traces for
// annotationRows rows (at most WIDE_ANNOTATION_ROWS); nothing below 80x25.
std::optional<WideLayout> wideLayoutFor(int columns, int rows, int longestName, int annotationRows = 0);

// The window's first sample after its width changed to `samples`: the cursor
// keeps its place in the window (as a fraction of the width) where that fits
// the array, and is never outside the window.
int wideWindowLeft(int oldLeft, int oldSamples, int samples, int cursorIndex);

// One tick of the time ruler: where it stands in samples from the window's
// first sample (a fraction where the time falls between two samples), and
// its label.
struct RulerTick {
    double offset = 0.0;
    long long value = 0;  // in the ruler's unit
    std::array<char, 16> label{};
};

struct Ruler {
    long long stepMicroseconds = 0;
    bool milliseconds = false;
    std::vector<RulerTick> ticks;
};

// Ticks at round times from the trigger sample (1, 2 or 5 times a power of
// ten microseconds), labelled in ms when the step is 1 ms or more, else in
// us, as far apart as their labels need on traceColumns cells showing
// `samples` samples. The times are those of the listing: the trigger sample
// is 0 and each sample samplePeriod microseconds on. No ticks without a period.
Ruler wideRuler(int leftIndex, int samples, int traceColumns, float samplePeriod);

}  // namespace zap

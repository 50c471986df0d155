#include "views/wide_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zap {

namespace {

// Title, ruler values, ruler ticks above the traces; three readout rows below.
constexpr int ROWS_ABOVE_TRACES = 3;
constexpr int READOUT_ROWS = 3;
// Cells between two ruler labels.
constexpr int LABEL_GAP = 2;

void formatTickLabel(RulerTick& tick, const Ruler& ruler) {
    const char* unit = ruler.milliseconds ? "ms" : ruler.nanoseconds ? "ns" : "us";
    if (tick.value == 0) std::snprintf(tick.label.data(), tick.label.size(), "0");
    else std::snprintf(tick.label.data(), tick.label.size(), "%+lld%s", tick.value, unit);
}

}  // namespace

std::optional<WideLayout> wideLayoutFor(int columns, int rows, int longestName, int annotationRows, int channelCount,
                                        int longestRowLabel) {
    if (columns < WIDE_SMALLEST_COLUMNS || rows < WIDE_SMALLEST_ROWS) return std::nullopt;
    WideLayout layout;
    layout.columns = columns;
    layout.rows = rows;
    // "4 " (or "15 ") and the name and a space.
    const int numberColumns = channelCount > 10 ? 3 : 2;
    layout.labelColumns = numberColumns + std::clamp(longestName, 3, WIDE_NAME_LENGTH) + 1;
    // Whole row labels take only the columns beyond the smallest width, so
    // that the traces there keep every column they had.
    if (annotationRows > 0)
        layout.labelColumns = std::max(layout.labelColumns,
                                       std::min({longestRowLabel + 1, layout.labelColumns + columns - WIDE_SMALLEST_COLUMNS,
                                                 columns / WIDE_ROW_LABEL_SHARE}));
    const int between = rows - ROWS_ABOVE_TRACES - READOUT_ROWS;
    const int channels = std::max(channelCount, 1);
    const int room = std::max(WIDE_ANNOTATION_ROWS, between - 2 * channels);
    const int wanted = std::clamp(annotationRows, 0, room);
    layout.traceRows = (between - wanted) / channels;
    layout.channelRows = channels;
    if (layout.traceRows < 1) {
        layout.traceRows = 1;
        layout.channelRows = between - wanted;
    }
    layout.annotationTopRow = layout.traceTopRow + layout.channelRows * layout.traceRows;
    layout.annotationRows = wanted;
    layout.cursorReadoutRow = rows - READOUT_ROWS;
    layout.markerReadoutRow = rows - READOUT_ROWS + 1;
    layout.measurementRow = rows - READOUT_ROWS + 2;
    return layout;
}

SampleIndex wideWindowLeft(SampleIndex oldLeft, SampleIndex oldSamples, SampleIndex samples, SampleIndex cursorIndex,
                           SampleIndex sampleCount) {
    const SampleIndex place = oldSamples > 0 ? static_cast<SampleIndex>(static_cast<double>(cursorIndex - oldLeft) *
                                                                          static_cast<double>(samples) / static_cast<double>(oldSamples))
                                             : samples / 2;
    const SampleIndex left = cursorIndex - std::clamp<SampleIndex>(place, 0, samples - 1);
    return std::clamp<SampleIndex>(left, 0, std::max<SampleIndex>(sampleCount - samples, 0));
}

Ruler wideRuler(SampleIndex leftIndex, SampleIndex samples, int traceColumns, const TimeBase& timeBase,
                SampleIndex clockOrigin) {
    Ruler ruler;
    const double period = timeBase.periodMicroseconds();
    if (!(period > 0.0) || samples <= 0 || traceColumns <= 0) return ruler;
    // The longest label a window can have: sign, five digits, unit.
    constexpr int LABEL_CELLS = 8;
    const auto roundStep = [](int k) {
        return (k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 5) * static_cast<long long>(std::pow(10, k / 3));
    };
    const auto fits = [&](double stepMicroseconds) {
        return stepMicroseconds * (traceColumns / (static_cast<double>(samples) * period)) >= LABEL_CELLS + LABEL_GAP;
    };
    // Whole microseconds first, as the timer's captures have always had them;
    // a device's fast samples may want steps below one.
    long long step = 1;
    for (int k = 0; k < 40; ++k) {
        step = roundStep(k);
        if (fits(static_cast<double>(step))) break;
    }
    long long stepNanoseconds = step * 1000;
    if (step == 1 && !timeBase.isTimer())
        for (int k = 8; k >= 0; --k)
            if (fits(static_cast<double>(roundStep(k)) / 1000.0)) stepNanoseconds = roundStep(k);
    ruler.stepNanoseconds = stepNanoseconds;
    ruler.stepMicroseconds = stepNanoseconds / 1000;
    ruler.nanoseconds = stepNanoseconds < 1000;
    ruler.milliseconds = stepNanoseconds >= 1'000'000;
    // Times of the window's first and last sample, as the listing computes
    // them, in the step's unit: microseconds, or nanoseconds below one.
    const double scale = ruler.nanoseconds ? 1000.0 : 1.0;
    const long long stepInUnit = ruler.nanoseconds ? stepNanoseconds : ruler.stepMicroseconds;
    const long long unit = ruler.milliseconds ? 1000 : 1;
    const double unitPeriod = period * scale;
    const double first = timeBase.microseconds(leftIndex - clockOrigin) * scale;
    const double last = timeBase.microseconds(leftIndex + samples - 1 - clockOrigin) * scale;
    for (long long n = static_cast<long long>(std::ceil(first / static_cast<double>(stepInUnit)));
         static_cast<double>(n * stepInUnit) <= last; ++n) {
        RulerTick tick;
        const long long time = n * stepInUnit;
        tick.offset = static_cast<double>(time) / unitPeriod + static_cast<double>(clockOrigin) - static_cast<double>(leftIndex);
        tick.value = time / unit;
        formatTickLabel(tick, ruler);
        ruler.ticks.push_back(tick);
    }
    return ruler;
}

}  // namespace zap

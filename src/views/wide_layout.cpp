/*
 * Turns sizes and sample positions into plain numbers: the rows and columns of the wide picture,
 * its window after a width change, and the ruler's ticks. Nothing is drawn or kept here; each
 * result follows from the arguments alone. The ruler needs the trace width that a finished layout
 * gives.
 */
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

void formatTickLabel(RulerTick& tick, bool milliseconds) {
    if (tick.value == 0) std::snprintf(tick.label.data(), tick.label.size(), "0");
    else std::snprintf(tick.label.data(), tick.label.size(), "%+lld%s", tick.value, milliseconds ? "ms" : "us");
}

}  // namespace

std::optional<WideLayout> wideLayoutFor(int columns, int rows, int longestName, int annotationRows) {
    if (columns < WIDE_SMALLEST_COLUMNS || rows < WIDE_SMALLEST_ROWS) return std::nullopt;
    WideLayout layout;
    layout.columns = columns;
    layout.rows = rows;
    // "4 " and the name and a space.
    layout.labelColumns = 2 + std::clamp(longestName, 3, WIDE_NAME_LENGTH) + 1;
    const int between = rows - ROWS_ABOVE_TRACES - READOUT_ROWS;
    const int wanted = std::clamp(annotationRows, 0, WIDE_ANNOTATION_ROWS);
    // The division's remainder stays as blank rows above the readouts. At 80x25 with five
    // annotation rows, 14 / 5 gives two rows a channel, the annotations take rows 13 to 17, and
    // rows 18 to 21 stay empty.
    layout.traceRows = (between - wanted) / CHANNEL_COUNT;
    layout.annotationTopRow = layout.traceTopRow + CHANNEL_COUNT * layout.traceRows;
    layout.annotationRows = wanted;
    layout.cursorReadoutRow = rows - READOUT_ROWS;
    layout.markerReadoutRow = rows - READOUT_ROWS + 1;
    layout.measurementRow = rows - READOUT_ROWS + 2;
    return layout;
}

int wideWindowLeft(int oldLeft, int oldSamples, int samples, int cursorIndex) {
    const int place = oldSamples > 0 ? static_cast<int>(static_cast<long long>(cursorIndex - oldLeft) * samples / oldSamples)
                                     : samples / 2;
    // With oldLeft 1000, 400 samples narrowed to 200 and the cursor at 1100, place is 50 and left
    // 1050. The clamp below needs samples to be no more than RING_SIZE.
    int left = cursorIndex - std::clamp(place, 0, samples - 1);
    return std::clamp(left, 0, RING_SIZE - samples);
}

Ruler wideRuler(int leftIndex, int samples, int traceColumns, float samplePeriod) {
    Ruler ruler;
    const double period = static_cast<double>(samplePeriod);
    // The negated test turns away a NaN period too.
    if (!(period > 0.0) || samples <= 0 || traceColumns <= 0) return ruler;
    const double cellsPerMicrosecond = traceColumns / (samples * period);
    // The longest label a window can have: sign, five digits, unit.
    constexpr int LABEL_CELLS = 8;
    long long step = 1;
    // Tries 1, 2, 5, 10, 20 and so on until a step spans ten cells. With 60 cells for 4000 us, 500
    // spans 7.5 and 1000 spans 15, so 1000 is taken.
    for (int k = 0; k < 40; ++k) {
        const long long candidate = (k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 5) * static_cast<long long>(std::pow(10, k / 3));
        step = candidate;
        if (static_cast<double>(candidate) * cellsPerMicrosecond >= LABEL_CELLS + LABEL_GAP) break;
    }
    ruler.stepMicroseconds = step;
    ruler.milliseconds = step >= 1000;
    const long long unit = ruler.milliseconds ? 1000 : 1;
    // Times of the window's first and last sample, as the listing computes them.
    const double first = (leftIndex - TRIGGER_INDEX) * period;
    const double last = (leftIndex + samples - 1 - TRIGGER_INDEX) * period;
    // Rounding up finds the first multiple inside the window, also before the trigger: from -2500
    // us with step 1000, n starts at -2.
    for (long long n = static_cast<long long>(std::ceil(first / static_cast<double>(step)));
         static_cast<double>(n * step) <= last; ++n) {
        RulerTick tick;
        const long long micro = n * step;
        tick.offset = static_cast<double>(micro) / period + TRIGGER_INDEX - leftIndex;
        tick.value = micro / unit;
        formatTickLabel(tick, ruler.milliseconds);
        ruler.ticks.push_back(tick);
    }
    return ruler;
}

}  // namespace zap

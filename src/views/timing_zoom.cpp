/*
 * Converts between samples and pixel columns at each zoom level and folds a channel's samples into
 * runs of columns ready for drawing. Columns count from the window's left edge, so the conversions
 * and foldTrace agree on where a sample appears.
 */
#include "views/timing_zoom.h"

#include <algorithm>
#include <array>

#include "platform/graphics/integer_division.h"

namespace zap {

const char* zoomLevelText(int level) {
    static constexpr std::array<const char*, ZOOM_LEVELS> TEXTS{"8:1", "4:1", "2:1", "1:1", "1:2", "1:4", "1:8", "1:16"};
    return TEXTS[static_cast<std::size_t>(keepZoomInRange(level))];
}

int columnOfSample(int index, int leftIndex, int level) {
    const ZoomScale scale = zoomScale(level);
    const int offset = index - leftIndex;
    // Rounding down keeps samples left of the window out of column 0: at 4 samples a column,
    // offset -1 gives column -1, where truncation would give 0.
    return scale.samplesPerColumn > 1 ? floorDiv(offset, scale.samplesPerColumn) : offset * scale.columnsPerSample;
}

int firstSampleOfColumn(int column, int leftIndex, int level) {
    const ZoomScale scale = zoomScale(level);
    return scale.samplesPerColumn > 1 ? leftIndex + column * scale.samplesPerColumn
                                      : leftIndex + floorDiv(column, scale.columnsPerSample);
}

std::size_t foldTrace(std::span<const std::uint16_t, RING_SIZE> samples, int leftIndex, int endIndex, int channel,
                      int level, std::vector<ColumnRun>& runs) {
    runs.clear();
    const int first = std::max(leftIndex, 0);
    const int end = std::min(endIndex, RING_SIZE);
    const unsigned mask = 1u << channel;
    auto bit = [&](int i) { return (samples[static_cast<std::size_t>(i)] & mask) != 0; };
    auto add = [&](int firstColumn, int lastColumn, ColumnLevel columnLevel) {
        // Only touching runs of the same level merge, so equal neighbouring columns become one run
        // at the coarse levels.
        if (!runs.empty() && runs.back().level == columnLevel && runs.back().lastColumn + 1 == firstColumn)
            runs.back().lastColumn = lastColumn;
        else
            runs.push_back(ColumnRun{firstColumn, lastColumn, columnLevel});
    };
    const ZoomScale scale = zoomScale(level);
    if (scale.samplesPerColumn == 1) {
        for (int k = first; k < end;) {
            const bool v = bit(k);
            int j = k + 1;
            while (j < end && bit(j) == v) ++j;
            // At 4 columns a sample, high samples at offsets 2 to 4 become columns 8 to 19.
            add((k - leftIndex) * scale.columnsPerSample, (j - leftIndex) * scale.columnsPerSample - 1,
                v ? ColumnLevel::High : ColumnLevel::Low);
            k = j;
        }
        return runs.size();
    }
    for (int k = first; k < end;) {
        const int column = floorDiv(k - leftIndex, scale.samplesPerColumn);
        const int columnEnd = std::min(end, leftIndex + (column + 1) * scale.samplesPerColumn);
        const bool v = bit(k);
        // With 4 samples a column, four lows then four highs give Low, then Both: the second
        // column is all high but differs from the sample before it. The first sample read has no
        // predecessor to compare.
        bool both = k > first && bit(k - 1) != v;
        for (int j = k + 1; j < columnEnd && !both; ++j) both = bit(j) != v;
        add(column, column, both ? ColumnLevel::Both : v ? ColumnLevel::High : ColumnLevel::Low);
        k = columnEnd;
    }
    return runs.size();
}

}  // namespace zap

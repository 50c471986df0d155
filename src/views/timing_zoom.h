#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/capture.h"
#include "views/paging.h"

namespace zap {

// The timing view's zoom levels, from 8 pixel columns a sample (level 0)
// to 16 samples a column (level 7). The view opens at 2 columns a sample;
// 16 samples a column puts the whole array on the fixed picture.
inline constexpr int ZOOM_LEVELS = 8;
inline constexpr int FINEST_ZOOM = 0;
inline constexpr int COARSEST_ZOOM = ZOOM_LEVELS - 1;
inline constexpr int OPENING_ZOOM = 2;
inline constexpr int ONE_TO_ONE_ZOOM = 3;

constexpr int keepZoomInRange(int level) {
    return level < FINEST_ZOOM ? FINEST_ZOOM : level > COARSEST_ZOOM ? COARSEST_ZOOM : level;
}

// One of the two is 1: a sample spreads over columns, or a column covers samples.
struct ZoomScale {
    int columnsPerSample;
    int samplesPerColumn;
};

constexpr ZoomScale zoomScale(int level) {
    const int z = keepZoomInRange(level);
    if (z <= ONE_TO_ONE_ZOOM) return ZoomScale{1 << (ONE_TO_ONE_ZOOM - z), 1};
    return ZoomScale{1, 1 << (z - ONE_TO_ONE_ZOOM)};
}

// "2:1", "1:16": pixel columns to samples.
const char* zoomLevelText(int level);

// How many samples a window `columns` pixel columns wide holds at the level,
// never more than the array.
constexpr int windowSamples(int columns, int level) {
    const ZoomScale scale = zoomScale(level);
    const long long samples = static_cast<long long>(columns) / scale.columnsPerSample * scale.samplesPerColumn;
    if (samples < 1) return 1;
    return samples > RING_SIZE ? RING_SIZE : static_cast<int>(samples);
}

// The paging of a timing window of `positions` samples: the opening level's
// proportions (310 positions, steps of 150, the trigger at 155) at any width.
constexpr Paging timingPagingFor(int positions) {
    const int step = positions * 15 / 31;
    return Paging{positions, step < 1 ? 1 : step, positions / 2, positions - 1};
}

constexpr Paging timingPagingAt(int columns, int level) { return timingPagingFor(windowSamples(columns, level)); }

// The pixel column, counted from the window's left, where the sample's
// picture starts: the column that holds it at the coarse levels.
int columnOfSample(int index, int leftIndex, int level);
// The first sample the column shows (at the fine levels, the sample it belongs to).
int firstSampleOfColumn(int column, int leftIndex, int level);

// What a run of pixel columns of one trace shows: the low or the high
// level, or both, as a vertical line joining the two heights.
enum class ColumnLevel : std::uint8_t { Low, High, Both };

struct ColumnRun {
    int firstColumn;
    int lastColumn;
    ColumnLevel level;
    bool operator==(const ColumnRun&) const = default;
};

// The channel's bit over the samples from leftIndex up to (not including)
// endIndex, folded to pixel columns at the level, columns counted from the
// window's left; only samples inside the array are read. At the coarse
// levels a column is Both when its samples hold both levels or it starts
// with a change, so that no pulse, however short, drops out of the picture
// and every edge is drawn. Fills `runs` and returns how many there are.
std::size_t foldTrace(std::span<const std::uint16_t, RING_SIZE> samples, int leftIndex, int endIndex, int channel,
                      int level, std::vector<ColumnRun>& runs);

}  // namespace zap

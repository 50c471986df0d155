#pragma once

#include <cstdint>
#include <vector>

#include "model/capture.h"
#include "model/sample_store.h"
#include "views/column_fold.h"
#include "views/paging.h"

namespace zap {

// The timing view's zoom levels, from 8 pixel columns a sample (level 0)
// over 1:1 (level 3) out to the level that shows the whole capture, each
// twice as coarse as the one before. The view opens at 2 columns a sample;
// 16 samples a column (level 7) puts the 8192-sample capture on the fixed
// picture, and no capture zooms out less far than that.
inline constexpr int FINEST_ZOOM = 0;
inline constexpr int OPENING_ZOOM = 2;
inline constexpr int ONE_TO_ONE_ZOOM = 3;
inline constexpr int COARSEST_ZOOM = 7;
// Far enough out for any capture memory can hold.
inline constexpr int LAST_ZOOM = ONE_TO_ONE_ZOOM + 40;

constexpr int keepZoomInRange(int level, int coarsest = COARSEST_ZOOM) {
    return level < FINEST_ZOOM ? FINEST_ZOOM : level > coarsest ? coarsest : level;
}

// One of the two is 1: a sample spreads over columns, or a column covers samples.
struct ZoomScale {
    SampleIndex columnsPerSample;
    SampleIndex samplesPerColumn;
};

constexpr ZoomScale zoomScale(int level) {
    const int z = keepZoomInRange(level, LAST_ZOOM);
    if (z <= ONE_TO_ONE_ZOOM) return ZoomScale{SampleIndex{1} << (ONE_TO_ONE_ZOOM - z), 1};
    return ZoomScale{1, SampleIndex{1} << (z - ONE_TO_ONE_ZOOM)};
}

// "2:1", "1:16", "1:262144": pixel columns to samples.
const char* zoomLevelText(int level);

// How many samples a window `columns` pixel columns wide holds at the
// level, never more than the capture's samples.
constexpr SampleIndex windowSamples(int columns, int level, SampleIndex sampleCount = RING_SIZE) {
    const ZoomScale scale = zoomScale(level);
    const SampleIndex samples = static_cast<SampleIndex>(columns) / scale.columnsPerSample * scale.samplesPerColumn;
    if (samples < 1) return 1;
    return samples > sampleCount ? (sampleCount < 1 ? 1 : sampleCount) : samples;
}

// The first level at which a window `columns` wide holds every sample of
// the capture; at least COARSEST_ZOOM.
constexpr int coarsestZoomFor(SampleIndex sampleCount, int columns) {
    int level = COARSEST_ZOOM;
    while (level < LAST_ZOOM && windowSamples(columns, level, SampleIndex{1} << 62) < sampleCount) ++level;
    return level;
}

// The paging of a timing window of `positions` samples: the opening level's
// proportions (310 positions, steps of 150, the trigger at 155) at any width.
constexpr Paging timingPagingFor(SampleIndex positions, SampleIndex sampleCount = RING_SIZE) {
    const SampleIndex step = positions * 15 / 31;
    return Paging{positions, step < 1 ? 1 : step, positions / 2, positions - 1, sampleCount};
}

constexpr Paging timingPagingAt(int columns, int level, SampleIndex sampleCount = RING_SIZE) {
    return timingPagingFor(windowSamples(columns, level, sampleCount), sampleCount);
}

// The pixel column, counted from the window's left, where the sample's
// picture starts: the column that holds it at the coarse levels.
SampleIndex columnOfSample(SampleIndex index, SampleIndex leftIndex, int level);
// The first sample the column shows (at the fine levels, the sample it belongs to).
SampleIndex firstSampleOfColumn(SampleIndex column, SampleIndex leftIndex, int level);

// What a run of pixel columns of one trace shows: the low or the high
// level, or both, as a vertical line joining the two heights.
enum class ColumnLevel : std::uint8_t { Low, High, Both };

struct ColumnRun {
    int firstColumn;
    int lastColumn;
    ColumnLevel level;
    bool operator==(const ColumnRun&) const = default;
};

// The fixed picture's runs of one channel, from the columns that
// foldColumns folded. At the coarse levels a column is Both when its
// samples hold both levels or it starts with a change, so that no pulse,
// however short, drops out of the picture and every edge is drawn.
// Fills `runs` and returns how many there are.
std::size_t traceRuns(const std::vector<FoldedColumn>& columns, int channel, int level, std::vector<ColumnRun>& runs);

// The channel's bit over the samples from leftIndex up to (not including)
// endIndex, folded to pixel columns at the level, columns counted from the
// window's left; only samples inside the capture are read.
std::size_t foldTrace(const SampleStore& samples, SampleIndex leftIndex, SampleIndex endIndex, int channel, int level,
                      std::vector<ColumnRun>& runs);

}  // namespace zap

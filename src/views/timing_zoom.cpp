/*
 * Converts between sample indices and pixel columns at a zoom level, and reduces one channel's
 * samples to runs of columns that look alike. foldTrace sizes the window with columnOfSample, has
 * foldColumns fold the samples and passes the folded columns to traceRuns. Both directions take
 * their scale from zoomScale, so they agree.
 */
#include "views/timing_zoom.h"

#include <array>
#include <cstdio>
#include <string>

namespace zap {

namespace {

// Rounds down below zero too, where plain division rounds towards zero: -1 over 16 gives -1, not
// 0, so a sample just left of the window does not land in column 0.
constexpr SampleIndex floorDivide(SampleIndex a, SampleIndex b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

const char* zoomLevelText(int level) {
    // Built once, on the first call, and kept, so the returned pointer stays valid afterwards.
    static const std::array<std::string, LAST_ZOOM + 1> texts = [] {
        std::array<std::string, LAST_ZOOM + 1> made;
        for (int z = 0; z <= LAST_ZOOM; ++z) {
            const ZoomScale scale = zoomScale(z);
            made[static_cast<std::size_t>(z)] =
                std::to_string(scale.columnsPerSample) + ":" + std::to_string(scale.samplesPerColumn);
        }
        return made;
    }();
    return texts[static_cast<std::size_t>(keepZoomInRange(level, LAST_ZOOM))].c_str();
}

SampleIndex columnOfSample(SampleIndex index, SampleIndex leftIndex, int level) {
    const ZoomScale scale = zoomScale(level);
    const SampleIndex offset = index - leftIndex;
    return scale.samplesPerColumn > 1 ? floorDivide(offset, scale.samplesPerColumn) : offset * scale.columnsPerSample;
}

SampleIndex firstSampleOfColumn(SampleIndex column, SampleIndex leftIndex, int level) {
    const ZoomScale scale = zoomScale(level);
    return scale.samplesPerColumn > 1 ? leftIndex + column * scale.samplesPerColumn
                                      : leftIndex + floorDivide(column, scale.columnsPerSample);
}

std::size_t traceRuns(const std::vector<FoldedColumn>& columns, int channel, int level, std::vector<ColumnRun>& runs) {
    runs.clear();
    const auto mask = static_cast<std::uint16_t>(1u << channel);
    const bool coarse = zoomScale(level).samplesPerColumn > 1;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const FoldedColumn& column = columns[k];
        if (!column.hasSamples) continue;
        // At the fine levels no column is Both; a change shows there as the next run starting at
        // the other level.
        const bool both = coarse && ((column.changesInside | column.changeAtStart) & mask) != 0;
        const ColumnLevel shown = both ? ColumnLevel::Both : (column.levels & mask) != 0 ? ColumnLevel::High : ColumnLevel::Low;
        const int at = static_cast<int>(k);
        // Columns without samples were skipped above, so the adjacency test keeps a run from
        // reaching across such a gap.
        if (!runs.empty() && runs.back().level == shown && runs.back().lastColumn + 1 == at)
            runs.back().lastColumn = at;
        else
            runs.push_back(ColumnRun{at, at, shown});
    }
    return runs.size();
}

std::size_t foldTrace(const SampleStore& samples, SampleIndex leftIndex, SampleIndex endIndex, int channel, int level,
                      std::vector<ColumnRun>& runs) {
    // Every column from the window's left up to the one holding endIndex - 1.
    const SampleIndex lastColumn = endIndex > leftIndex ? columnOfSample(endIndex - 1, leftIndex, level) : -1;
    const ZoomScale scale = zoomScale(level);
    // At the fine levels the last sample may take several columns: at 2:1, ten samples have their
    // last one starting at column 18, which makes 20 columns.
    const SampleIndex columns = lastColumn + (scale.samplesPerColumn > 1 ? 1 : scale.columnsPerSample);
    std::vector<FoldedColumn> folded;
    foldColumns(samples, std::max<SampleIndex>(leftIndex, 0), endIndex, leftIndex, static_cast<int>(std::max<SampleIndex>(columns, 0)),
                level, folded);
    return traceRuns(folded, channel, level, runs);
}

}  // namespace zap

/*
 * Checks that foldColumns, which reduces a sample store to one FoldedColumn per picture column,
 * loses nothing. The first test folds random captures at every zoom level and compares each column
 * with walkedColumn(), a plain reference that reads the samples one by one from a vector filled
 * alongside the store. The second hides a single changed sample among twenty million and follows
 * it through the fold into the runs that traceRuns makes for drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "model/sample_store.h"
#include "views/column_fold.h"
#include "views/timing_zoom.h"

namespace zap {
namespace {

// A column folded by reading every one of its samples.
FoldedColumn walkedColumn(const std::vector<std::uint16_t>& words, SampleIndex readFirst, SampleIndex readEnd,
                          SampleIndex leftIndex, int column, int level) {
    FoldedColumn folded;
    SampleIndex a = firstSampleOfColumn(column, leftIndex, level);
    // b is one past the column's last sample. Where a column holds no more than one sample, the
    // next column may begin with the same sample, which would leave the range empty, so a + 1 is
    // used.
    SampleIndex b = zoomScale(level).samplesPerColumn > 1 ? firstSampleOfColumn(column + 1, leftIndex, level) : a + 1;
    // A sample drawn over several columns shows its change only in the first of them; column 0
    // counts as a first one whatever lies left of it.
    const bool startsSample = column == 0 || firstSampleOfColumn(column - 1, leftIndex, level) != a;
    const SampleIndex first = std::max<SampleIndex>(readFirst, 0);
    const SampleIndex end = std::min<SampleIndex>(readEnd, static_cast<SampleIndex>(words.size()));
    a = std::max(a, first);
    b = std::min(b, end);
    // Columns wholly outside the read range or the capture keep the default FoldedColumn.
    if (a >= b) return folded;
    auto word = [&](SampleIndex i) { return words[static_cast<std::size_t>(i)]; };
    folded.hasSamples = true;
    folded.levels = word(a);
    // Collects each channel that changes between neighbours: words 0, 4, 0 give 4 here, although
    // levels, taken from the first sample, stays 0.
    for (SampleIndex i = a + 1; i < b; ++i) folded.changesInside |= static_cast<std::uint16_t>(word(i) ^ word(i - 1));
    // The sample before must itself lie in the read range, or there is nothing to compare with.
    if (startsSample && a > first) folded.changeAtStart = static_cast<std::uint16_t>(word(a) ^ word(a - 1));
    return folded;
}

bool operator==(const FoldedColumn& a, const FoldedColumn& b) {
    return a.hasSamples == b.hasSamples && a.levels == b.levels && a.changesInside == b.changesInside &&
           a.changeAtStart == b.changeAtStart;
}

TEST(ColumnFold, EveryColumnAtEveryLevelIsWhatItsSamplesShow) {
    // The fixed seed gives the same captures on each run, so a failing column can be found again.
    std::mt19937 random(23);
    // Quiet stretches with bursts, as real captures have: the summary
    // skips the quiet blocks and must not skip a burst's edges.
    for (const int bits : {1, 5, 16}) {
        std::vector<std::uint16_t> words;
        SampleStore store(bits > 8 ? 2 : 1);
        std::uint16_t word = 0;
        for (int i = 0; i < 300'000; ++i) {
            // Samples 5000 to 9999 of every 15000 are a burst, where about one sample in three
            // flips a channel; elsewhere it is about one in 20000.
            const bool burst = (i / 5000) % 3 == 1;
            if (burst ? random() % 3 == 0 : random() % 20000 == 0) word ^= static_cast<std::uint16_t>(1u << (random() % static_cast<unsigned>(bits)));
            words.push_back(word);
            store.append(word);
        }
        const auto count = static_cast<SampleIndex>(words.size());
        for (int level = FINEST_ZOOM; level <= coarsestZoomFor(count, 640); ++level) {
            for (int trial = 0; trial < 4; ++trial) {
                // The left edge may lie up to 1000 samples before the capture, which leaves the
                // first columns without samples.
                const SampleIndex left = static_cast<SampleIndex>(random() % words.size()) - 1000;
                const SampleIndex readFirst = std::max<SampleIndex>(left + static_cast<SampleIndex>(random() % 50), 0);
                // Trial 0 reads to the end of the capture. In the others the end is random and may
                // lie past the last sample, which the fold has to bear.
                const SampleIndex readEnd = trial == 0 ? count : readFirst + static_cast<SampleIndex>(random() % words.size());
                std::vector<FoldedColumn> folded;
                foldColumns(store, readFirst, readEnd, left, 640, level, folded);
                ASSERT_EQ(folded.size(), 640u);
                for (int column = 0; column < 640; ++column)
                    ASSERT_TRUE(folded[static_cast<std::size_t>(column)] == walkedColumn(words, readFirst, readEnd, left, column, level))
                        << bits << " channels, level " << level << ", left " << left << ", column " << column;
            }
        }
    }
}

TEST(ColumnFold, ASampleLongPulseInTwentyMillionShowsAtTheWholeCaptureZoom) {
    constexpr SampleIndex COUNT = 20'000'000;
    constexpr SampleIndex PULSE = 12'345'679;
    SampleStore store;
    store.reserve(COUNT);
    std::vector<std::uint8_t> zeros(1 << 16, 0);
    // Whole blocks of 65536 are appended, 306 of them, so the store ends a little past COUNT; the
    // fold reads only up to COUNT.
    for (SampleIndex i = 0; i < COUNT; i += static_cast<SampleIndex>(zeros.size())) store.appendBytes(zeros);
    store.set(PULSE, 0x04);
    const int columns = 640;
    const int level = coarsestZoomFor(COUNT, columns);
    ASSERT_GE(windowSamples(columns, level, COUNT), COUNT);
    std::vector<FoldedColumn> folded;
    foldColumns(store, 0, COUNT, 0, columns, level, folded);
    const SampleIndex pulseColumn = columnOfSample(PULSE, 0, level);
    for (int column = 0; column < columns; ++column) {
        const FoldedColumn& c = folded[static_cast<std::size_t>(column)];
        // The pulse rises and falls inside one column, so its channel shows as a change there
        // while levels, the first sample of the column, remains 0.
        EXPECT_EQ(c.changesInside, column == pulseColumn ? 0x04 : 0x00) << column;
        EXPECT_EQ(c.levels, 0) << column;
    }
    // And the fixed picture's trace draws that column as an edge.
    std::vector<ColumnRun> runs;
    // Channel 2 is the bit 0x04 that the pulse sets. A run may span several columns, hence the
    // test for a range around the pulse's column.
    traceRuns(folded, 2, level, runs);
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const ColumnRun& run) {
        return run.level == ColumnLevel::Both && run.firstColumn <= pulseColumn && run.lastColumn >= pulseColumn;
    }));
}

}  // namespace
}  // namespace zap

/*
 * Checks the arithmetic of the zoom levels and the folding of one channel's samples into runs of
 * picture columns. Tables fix the window width, the paging step and the mapping between samples
 * and columns. The folding tests fill a whole array with zeros but for a few bits, load it into a
 * store, fold a range of it and compare the runs that come out.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "views/timing_window.h"
#include "views/timing_zoom.h"

namespace zap {

// gtest finds this printer by argument-dependent lookup, so it has to stand in the named
// namespace; inside the unnamed one below it would not be found.
void PrintTo(const ColumnRun& run, std::ostream* os) {
    *os << "{" << run.firstColumn << ".." << run.lastColumn << " " << static_cast<int>(run.level) << "}";
}

namespace {

using Samples = std::array<std::uint16_t, RING_SIZE>;

SampleStore storeOf(const Samples& words) {
    SampleStore store;
    store.appendWords(words);
    return store;
}

// Puts the bits in the lowest bit of successive words from `at` on and leaves every other sample
// zero. The bits have to end within RING_SIZE, as nothing checks the index.
SampleStore channelZeroOf(const std::vector<int>& bits, int at) {
    Samples samples{};
    for (std::size_t i = 0; i < bits.size(); ++i) samples[static_cast<std::size_t>(at) + i] = static_cast<std::uint16_t>(bits[i]);
    return storeOf(samples);
}

TEST(ZoomLevels, WindowWidthsAndTextsAtEveryLevel) {
    struct Case {
        int level;
        const char* text;
        int samples;
        int step;
    } const cases[] = {
        {0, "8:1", 77, 37},    {1, "4:1", 155, 75},   {2, "2:1", 310, 150},  {3, "1:1", 620, 300},
        {4, "1:2", 1240, 600}, {5, "1:4", 2480, 1200}, {6, "1:8", 4960, 2400}, {7, "1:16", 8192, 3963},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(zoomLevelText(c.level), c.text);
        // At 1:1 the 620 columns show 620 samples; at 8:1 they show 77, the half sample left over
        // being dropped. At 1:16 they would take 9920, so the width stops at the array's 8192.
        EXPECT_EQ(windowSamples(TRACE_COLUMNS, c.level), c.samples) << c.text;
        const Paging paging = timingPagingAt(TRACE_COLUMNS, c.level);
        EXPECT_EQ(paging.positions, c.samples) << c.text;
        // The step is 300/620 of the window, rounded down: 8192 * 300 / 620 gives 3963.
        EXPECT_EQ(paging.step, c.step) << c.text;
        EXPECT_EQ(paging.centre, c.samples / 2) << c.text;
    }
    // The coarsest level holds the whole array: its only window starts at 0.
    EXPECT_EQ(timingPagingAt(TRACE_COLUMNS, COARSEST_ZOOM).keepInSamples(4000), 0);
    EXPECT_EQ(keepZoomInRange(-3), FINEST_ZOOM);
    EXPECT_EQ(keepZoomInRange(99), COARSEST_ZOOM);
}

TEST(ZoomLevels, ColumnsAndSamplesMapBothWays) {
    struct Case {
        int level, index, left, column, firstOfColumn;
    } const cases[] = {
        {0, 110, 100, 80, 110},  // 8 columns a sample
        {2, 101, 100, 2, 101},   // the opening level
        {3, 100, 100, 0, 100},
        {4, 103, 100, 1, 102},   // 2 samples a column
        {7, 8191, 0, 511, 8176}, // the last column of the whole array
        {7, 15, 0, 0, 0},
        {5, 99, 100, -1, 96},    // left of the window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(columnOfSample(c.index, c.left, c.level), c.column) << c.level << " " << c.index;
        // The way back gives the column's first sample, not the one asked about: at 1:2 from 100,
        // sample 103 is in column 1, which starts at 102. Left of the window the division rounds
        // down, so 99 is in column -1.
        EXPECT_EQ(firstSampleOfColumn(c.column, c.left, c.level), c.firstOfColumn) << c.level << " " << c.index;
    }
}

TEST(FoldTrace, ColumnsOfRunsAtEveryScale) {
    using L = ColumnLevel;
    const std::vector<int> pulse = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};  // one sample high at 105
    const std::vector<int> square = {1, 1, 0, 0, 1, 1, 0, 0};              // period 4 from 100
    struct Case {
        const char* what;
        std::vector<int> bits;
        int left, end, level;
        std::vector<ColumnRun> runs;
    } const cases[] = {
        {"opening level: two columns a sample", square, 100, 106, 2, {{0, 3, L::High}, {4, 7, L::Low}, {8, 11, L::High}}},
        {"8 columns a sample", pulse, 104, 107, 0, {{0, 7, L::Low}, {8, 15, L::High}, {16, 23, L::Low}}},
        {"1:1", pulse, 100, 108, 3, {{0, 4, L::Low}, {5, 5, L::High}, {6, 7, L::Low}}},
        {"a one-sample pulse inside a column of 16", pulse, 96, 112, 7, {{0, 0, L::Both}}},
        {"a one-sample pulse at 1:4", pulse, 100, 112, 5, {{0, 0, L::Low}, {1, 1, L::Both}, {2, 2, L::Low}}},
        {"a square wave aligned to 1:2 columns draws each edge", square, 100, 108, 4,
         {{0, 0, L::High}, {1, 3, L::Both}}},
        {"a constant column after an edge inside the range", {0, 0, 1, 1, 1, 1}, 100, 106, 4,
         {{0, 0, L::Low}, {1, 1, L::Both}, {2, 2, L::High}}},
        {"nothing outside the array", {}, 8190, 8200, 4, {{0, 0, L::Low}}},
        {"a window left of the array", {}, -4, 2, 4, {{2, 2, L::Low}}},
    };
    std::vector<ColumnRun> runs;
    for (const Case& c : cases) {
        const SampleStore samples = channelZeroOf(c.bits, 100);
        // The same vector serves every case, so the fold must replace the runs left in it. A
        // column is Both also when its first sample differs from the one before: in the aligned
        // square wave, 102 and 103 are both low, but 101 is high.
        EXPECT_EQ(foldTrace(samples, c.left, c.end, 0, c.level, runs), c.runs.size()) << c.what;
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}

// A pulse of any length at any place is drawn as a vertical line at every
// coarse level: no pulse drops out of the picture.
TEST(FoldTrace, EveryShortPulseShowsAtEveryCoarseLevel) {
    // Forty places in a row cover every position within a column, even one of 16 samples.
    for (int level = ONE_TO_ONE_ZOOM + 1; level <= COARSEST_ZOOM; ++level)
        for (int at = 1000; at < 1040; ++at) {
            Samples samples{};
            samples[static_cast<std::size_t>(at)] = 1;
            std::vector<ColumnRun> runs;
            foldTrace(storeOf(samples), 0, RING_SIZE, 0, level, runs);
            const SampleIndex column = columnOfSample(at, 0, level);
            bool shown = false;
            for (const ColumnRun& run : runs)
                shown = shown || (run.level == ColumnLevel::Both && run.firstColumn <= column && column <= run.lastColumn);
            EXPECT_TRUE(shown) << "level " << level << " pulse at " << at;
        }
}

}  // namespace
}  // namespace zap

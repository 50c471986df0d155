#include "views/timing_view_state.h"

#include <gtest/gtest.h>

#include "views/timing_picture_layout.h"

namespace zap {
namespace {

// The mouse wheel zooms around the pointer: the sample under it stays in
// its column wherever the samples allow, the cursor stays on its sample
// while that is in the window.
TEST(TimingViewState, ZoomAroundThePointerKeepsItsSampleInItsColumn) {
    constexpr SampleIndex COUNT = 100000;
    struct Case {
        SampleIndex left;
        int zoom;
        int level;
        SampleIndex column;
    } const cases[] = {
        {40000, OPENING_ZOOM, OPENING_ZOOM - 1, 10},   {40000, OPENING_ZOOM, OPENING_ZOOM - 1, 500},
        {40000, OPENING_ZOOM, OPENING_ZOOM + 1, 300}, {40000, OPENING_ZOOM + 3, OPENING_ZOOM + 4, 123},
        {40000, OPENING_ZOOM, FINEST_ZOOM, 200},       {40000, FINEST_ZOOM, OPENING_ZOOM, 399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " to " << c.level << " at " << c.column);
        TimingViewState state;
        state.leftIndex = c.left;
        state.zoom = c.zoom;
        state.cursorIndex = sampleAtColumn(state, c.column, TRACE_COLUMNS, COUNT);
        const SampleIndex pointed = sampleAtColumn(state, c.column, TRACE_COLUMNS, COUNT);
        zoomAround(state, c.level, c.column, TRACE_COLUMNS, COUNT);
        EXPECT_EQ(state.zoom, c.level);
        EXPECT_EQ(sampleAtColumn(state, c.column, TRACE_COLUMNS, COUNT), pointed);
        EXPECT_EQ(state.cursorIndex, pointed);
    }
    // At the capture's start the window cannot go further left: the sample moves, the window stays in the capture.
    TimingViewState start;
    start.leftIndex = 0;
    zoomAround(start, OPENING_ZOOM + 2, 300, TRACE_COLUMNS, COUNT);
    EXPECT_EQ(start.leftIndex, 0);
}

TEST(TimingViewState, TheSampleUnderAColumnIsInTheCapture) {
    TimingViewState state;
    state.leftIndex = 0;
    EXPECT_EQ(sampleAtColumn(state, -5, TRACE_COLUMNS, 1000), 0);
    EXPECT_EQ(sampleAtColumn(state, 100000, TRACE_COLUMNS, 50), 49);
}

}  // namespace
}  // namespace zap

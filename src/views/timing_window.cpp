/*
 * Draws the timing picture with graphics calls: traces and labels in COPY mode, cursor and marker
 * as XOR lines over them, text rows on cleared bars. The functions that take a view state work on
 * a corrected copy, so the caller's state stays as it was. Because the overlays are toggles, a
 * line is removed by a second call with the same state, made before the cursor, window, zoom,
 * marker or channel changes. drawTimingPicture puts the steps together in the order they need.
 */
#include "views/timing_window.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/graphics/graphics.h"
#include "views/annotation_band.h"
#include "views/measurement_text.h"
#include "views/sample_row.h"

namespace zap {

namespace {

// Clears the text's bar, centred on the screen at y, and writes the text on it.
void writeCentredText(int y, const char* text) {
    // The bar is filled with the current fill style, so callers set the empty fill before they
    // write text here or in writeRow.
    const int halfWidth = textwidth(text) / 2;
    const int height = textheight(text);
    bar(SCREEN_CENTRE_X - halfWidth, y, SCREEN_CENTRE_X + halfWidth, y + height);
    outtextxy(SCREEN_CENTRE_X - halfWidth, y, text);
}

// Rows of changing length clear their whole band first.
void writeRow(int y, const char* text) {
    bar(0, y, GRAPHICS_WIDTH - 1, y + textheight(text));
    outtextxy(ROW_X, y, text);
}

// The lowest line of the cursor and the marker: above the rows the state shows.
int overlayBottomY(const TimingViewState& state) {
    // The marker is tested first because its row is the higher one: the lines end at y = 181 with
    // a marker, at 190 with only a channel, and at 199 with neither.
    if (state.marker) return MARKER_ROW_Y - 1;
    if (state.channel) return MEASUREMENT_ROW_Y - 1;
    return CURSOR_BOTTOM_Y;
}

// The x of a sample in the window, or nothing when it lies outside.
std::optional<int> sampleX(const TimingViewState& state, int index) {
    const Paging paging = timingPagingOf(state, TRACE_COLUMNS);
    if (index < state.leftIndex || index > state.leftIndex + paging.positions - 1) return std::nullopt;
    return TRACE_LEFT_X + columnOfSample(index, state.leftIndex, state.zoom);
}

TimingViewState keptInSamples(TimingViewState state) {
    keepViewInSamples(state, TRACE_COLUMNS);
    return state;
}

TimingViewState openingLevelState(std::int16_t leftIndex, std::int16_t cursorIndex) {
    // The defaults supply the opening zoom with no marker and no channel, so a cursor drawn from
    // this state reaches down to CURSOR_BOTTOM_Y.
    TimingViewState state;
    state.leftIndex = leftIndex;
    state.cursorIndex = cursorIndex;
    return keptInSamples(state);
}

}  // namespace

std::size_t traceSegments(std::span<const std::uint16_t, RING_SIZE> samples, int leftIndex, int endIndex, int channel,
                          TraceSegments& segments) {
    std::vector<ColumnRun> runs;
    // The end is capped at 310 samples, and each run covers at least one, so the runs cannot
    // overflow the segments array. Three high samples at the left edge give columns 0 to 5, thus x
    // = 20 to 25.
    foldTrace(samples, leftIndex, std::min(endIndex, leftIndex + WINDOW_POSITIONS), channel, OPENING_ZOOM, runs);
    for (std::size_t n = 0; n < runs.size(); ++n)
        segments[n] = TraceSegment{TRACE_LEFT_X + runs[n].firstColumn, TRACE_LEFT_X + runs[n].lastColumn,
                                   traceY(channel, runs[n].level == ColumnLevel::High)};
    return runs.size();
}

void drawTimingWindow(const Capture& capture, std::int16_t leftIndex) {
    drawTimingWindow(capture, openingLevelState(leftIndex, leftIndex));
}

void drawTimingWindow(const Capture& capture, const TimingViewState& viewState) {
    const TimingViewState state = keptInSamples(viewState);
    const Paging paging = timingPagingOf(state, TRACE_COLUMNS);
    // The toggles leave XOR mode set, so each function that paints afresh goes back to COPY first.
    setwritemode(COPY_PUT);
    cleardevice();
    setfillstyle(EMPTY_FILL, 0);
    writeCentredText(TITLE_Y, TIMING_TITLE);
    if (capture.noTrigger) writeCentredText(NO_TRIGGER_Y, NO_TRIGGER_NOTE);
    if (state.zoom != OPENING_ZOOM) {
        const char* level = zoomLevelText(state.zoom);
        outtextxy(GRAPHICS_WIDTH - LABEL_X - textwidth(level), TITLE_Y, level);
    }

    // The traces stop before lastIndex and before the window's last position.
    const int end = std::min(capture.lastIndex - 1, state.leftIndex + paging.positions - 1);
    std::vector<ColumnRun> runs;
    // Runs never share a column, so this capacity is enough for any level, and foldTrace's clear
    // keeps it from one channel to the next.
    runs.reserve(static_cast<std::size_t>(TRACE_COLUMNS));
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        std::array<char, 12> label{};
        // With no channel selected the empty optional equals no channel number, and no label gets
        // the ">".
        std::snprintf(label.data(), label.size(), state.channel == channel ? "%d>" : "%d", channel);
        outtextxy(LABEL_X, labelY(channel), label.data());
        foldTrace(capture.samples, state.leftIndex, end, channel, state.zoom, runs);
        const int high = traceY(channel, true);
        const int low = traceY(channel, false);
        for (const ColumnRun& run : runs) {
            const int x1 = TRACE_LEFT_X + run.firstColumn;
            const int x2 = TRACE_LEFT_X + run.lastColumn;
            // A Both run can span several columns, and each gets its own vertical line between the
            // two heights; for channel 2 that is y = 63 to 67.
            if (run.level == ColumnLevel::Both)
                for (int x = x1; x <= x2; ++x) line(x, high, x, low);
            else
                line(x1, run.level == ColumnLevel::High ? high : low, x2, run.level == ColumnLevel::High ? high : low);
        }
    }
}

void drawTimingCursor(const Capture& capture, std::int16_t leftIndex, std::int16_t cursorIndex, bool showReadout) {
    const TimingViewState state = openingLevelState(leftIndex, cursorIndex);
    toggleTimingCursor(state);
    // Without the readout this only flips the line, which is enough to take a cursor away before
    // it is drawn elsewhere.
    if (!showReadout) return;
    setwritemode(COPY_PUT);
    setfillstyle(EMPTY_FILL, 0);
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    // The corrected cursor lies inside the array, so it can index the samples directly.
    const int cursor = state.cursorIndex;
    writeCentredText(READOUT_Y,
                     sampleRowText(cursor, capture.samples[static_cast<std::size_t>(cursor)], capture.samplePeriod, row));
}

void toggleTimingCursor(const TimingViewState& viewState) {
    const TimingViewState state = keptInSamples(viewState);
    const std::optional<int> x = sampleX(state, state.cursorIndex);
    if (!x) return;
    setwritemode(XOR_PUT);
    // Drawing the same XOR line again restores the pixels under it, provided its bottom has not
    // changed in between.
    line(*x, CURSOR_TOP_Y, *x, overlayBottomY(state));
}

void toggleTimingMarker(const TimingViewState& viewState) {
    const TimingViewState state = keptInSamples(viewState);
    if (!state.marker) return;
    // The correction keeps the cursor in the window but leaves the marker alone, so a marker
    // scrolled out of view is simply not drawn.
    const std::optional<int> x = sampleX(state, *state.marker);
    if (!x) return;
    // Every other pixel, on the even lines between the traces' odd ones.
    setwritemode(XOR_PUT);
    for (int y = CURSOR_TOP_Y; y <= overlayBottomY(state); y += 2) line(*x, y, *x, y);
}

void writeTimingRows(const Capture& capture, const TimingViewState& viewState) {
    const TimingViewState state = keptInSamples(viewState);
    setwritemode(COPY_PUT);
    setfillstyle(EMPTY_FILL, 0);
    const int cursor = state.cursorIndex;
    std::array<char, SAMPLE_ROW_TEXT_SIZE> readout{};
    writeCentredText(READOUT_Y, sampleRowText(cursor, capture.samples[static_cast<std::size_t>(cursor)],
                                              capture.samplePeriod, readout));
    std::array<char, MEASUREMENT_ROW_SIZE> row{};
    // Both rows share one buffer, so each is written to the screen before the next is formatted. A
    // row whose marker or channel is gone is not cleared here; that takes a redraw of the window.
    if (state.marker) writeRow(MARKER_ROW_Y, markerRowText(capture, *state.marker, cursor, row));
    if (state.channel) writeRow(MEASUREMENT_ROW_Y, measurementRowText(capture, *state.channel, cursor, row));
}

void drawTimingPicture(const Capture& capture, const TimingViewState& viewState, const Annotations* annotations) {
    const TimingViewState state = keptInSamples(viewState);
    // This clears the screen, so it comes first. The annotations follow before the XOR lines, so
    // that a later toggle brings back their pixels as well.
    drawTimingWindow(capture, state);
    if (annotations != nullptr) drawAnnotationBand(*annotations, state);
    toggleTimingMarker(state);
    toggleTimingCursor(state);
    writeTimingRows(capture, state);
}

}  // namespace zap

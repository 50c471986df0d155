/*
 * Draws the timing picture in layers: the traces, the annotation band, the marker and cursor, then
 * the text rows. drawTimingWindow clears the screen, so it comes first. The marker and cursor are
 * XORed over what is there, and a second toggle with the same state takes them off again, so a
 * caller must toggle the old ones off before it changes the state. The drawing functions work on a
 * copy of the state pulled into the samples and leave the caller's as it was.
 */
#include "views/timing_window.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/graphics/graphics.h"
#include "views/annotation_band.h"
#include "views/column_fold.h"
#include "views/measurement_text.h"
#include "views/sample_row.h"

namespace zap {

namespace {

// Clears the text's bar, centred on the screen at y, and writes the text on it.
void writeCentredText(int y, const char* text) {
    // The bar uses the fill style in force, so the caller sets that first. It is only as wide as
    // the new text and does not clear a longer one beneath it.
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
    // The lines stop short of the text rows, because a row rewritten over an XORed line would wipe
    // part of it and the next toggle would draw that part back. The marker and channel must
    // therefore be the same when a line goes on and when it comes off.
    if (state.marker) return MARKER_ROW_Y - 1;
    if (state.channel) return MEASUREMENT_ROW_Y - 1;
    return CURSOR_BOTTOM_Y;
}

// The x of a sample in the window, or nothing when it lies outside.
std::optional<int> sampleX(const TimingViewState& state, SampleIndex index, SampleIndex sampleCount) {
    const Paging paging = timingPagingOf(state, TRACE_COLUMNS, sampleCount);
    if (index < state.leftIndex || index > state.leftIndex + paging.positions - 1) return std::nullopt;
    return static_cast<int>(TRACE_LEFT_X + columnOfSample(index, state.leftIndex, state.zoom));
}

TimingViewState keptInSamples(TimingViewState state, SampleIndex sampleCount) {
    keepViewInSamples(state, TRACE_COLUMNS, sampleCount);
    return state;
}

}  // namespace

ShownChannels shownChannels(int channelCount, std::optional<int> selected, int rows) {
    ShownChannels shown{0, std::min(channelCount, rows)};
    // The list scrolls just far enough to put the selected channel in the last row: with 16
    // channels, 8 rows and channel 10 selected, first is 3 and channels 3 to 10 show. A selection
    // beyond the channel count is ignored.
    if (selected && *selected >= shown.count && *selected < channelCount) shown.first = *selected - shown.count + 1;
    return shown;
}

void drawTimingWindow(const Capture& capture, const TimingViewState& viewState, bool annotationsShown) {
    const SampleIndex count = capture.sampleCount();
    const TimingViewState state = keptInSamples(viewState, count);
    const Paging paging = timingPagingOf(state, TRACE_COLUMNS, count);
    // The toggles leave the write mode on XOR, which would spoil the trace lines.
    setwritemode(COPY_PUT);
    cleardevice();
    setfillstyle(EMPTY_FILL, 0);
    writeCentredText(TITLE_Y, TIMING_TITLE);
    if (capture.noTrigger)
        writeCentredText(NO_TRIGGER_Y, capture.timeBase.isTimer() ? NO_TRIGGER_NOTE : FILE_NO_TRIGGER_NOTE);
    if (state.zoom != OPENING_ZOOM) {
        const char* level = zoomLevelText(state.zoom);
        outtextxy(GRAPHICS_WIDTH - LABEL_X - textwidth(level), TITLE_Y, level);
    }

    // The traces stop before the paging bound and before the window's last position.
    const SampleIndex end = std::min(capture.pagingLastIndex() - 1, state.leftIndex + paging.positions - 1);
    // The samples are folded into columns once for all channels; the loop below then takes one
    // channel's runs from them for each row.
    std::vector<FoldedColumn> folded;
    foldColumns(capture.samples(), std::max<SampleIndex>(state.leftIndex, 0), end, state.leftIndex, TRACE_COLUMNS, state.zoom,
                folded);
    std::vector<ColumnRun> runs;
    runs.reserve(static_cast<std::size_t>(TRACE_COLUMNS));
    const ShownChannels shown =
        shownChannels(capture.channelCount, state.channel, annotationsShown ? TRACE_ROWS_ABOVE_ANNOTATIONS : TRACE_ROWS);
    for (int row = 0; row < shown.count; ++row) {
        const int channel = shown.first + row;
        std::array<char, 12> label{};
        // An empty selection equals no channel, so the arrow appears only beside a selected one.
        std::snprintf(label.data(), label.size(), state.channel == channel ? "%d>" : "%d", channel);
        outtextxy(LABEL_X, labelY(row), label.data());
        traceRuns(folded, channel, state.zoom, runs);
        const int high = traceY(row, true);
        const int low = traceY(row, false);
        for (const ColumnRun& run : runs) {
            const int x1 = TRACE_LEFT_X + run.firstColumn;
            const int x2 = TRACE_LEFT_X + run.lastColumn;
            // A run that holds both levels is filled with one vertical line per column, so columns
            // 10 to 12 take three; a run at one level is a single horizontal line.
            if (run.level == ColumnLevel::Both)
                for (int x = x1; x <= x2; ++x) line(x, high, x, low);
            else
                line(x1, run.level == ColumnLevel::High ? high : low, x2, run.level == ColumnLevel::High ? high : low);
        }
    }
}

void toggleTimingCursor(const TimingViewState& viewState, SampleIndex sampleCount) {
    const TimingViewState state = keptInSamples(viewState, sampleCount);
    const std::optional<int> x = sampleX(state, state.cursorIndex, sampleCount);
    if (!x) return;
    setwritemode(XOR_PUT);
    line(*x, CURSOR_TOP_Y, *x, overlayBottomY(state));
}

void toggleTimingMarker(const TimingViewState& viewState, SampleIndex sampleCount) {
    const TimingViewState state = keptInSamples(viewState, sampleCount);
    // Unlike the cursor, the marker is not pulled into the window, so it can be set and still have
    // no x to draw at.
    if (!state.marker) return;
    const std::optional<int> x = sampleX(state, *state.marker, sampleCount);
    if (!x) return;
    // Every other pixel, on the even lines between the traces' odd ones.
    setwritemode(XOR_PUT);
    for (int y = CURSOR_TOP_Y; y <= overlayBottomY(state); y += 2) line(*x, y, *x, y);
}

void writeTimingRows(const Capture& capture, const TimingViewState& viewState) {
    const TimingViewState state = keptInSamples(viewState, capture.sampleCount());
    // Set again here because the rows can be written straight after a toggle, without a new
    // window.
    setwritemode(COPY_PUT);
    setfillstyle(EMPTY_FILL, 0);
    const SampleIndex cursor = state.cursorIndex;
    std::array<char, SAMPLE_ROW_TEXT_SIZE> readout{};
    writeCentredText(READOUT_Y, sampleRowText(capture, cursor, readout));
    // Both rows share this buffer, which works because the marker's text is on the screen before
    // the measurement's replaces it.
    std::array<char, MEASUREMENT_ROW_SIZE> row{};
    if (state.marker) writeRow(MARKER_ROW_Y, markerRowText(capture, *state.marker, cursor, row));
    if (state.channel) writeRow(MEASUREMENT_ROW_Y, measurementRowText(capture, *state.channel, cursor, row));
}

void drawTimingPicture(const Capture& capture, const TimingViewState& viewState, const Annotations* annotations) {
    const SampleIndex count = capture.sampleCount();
    const TimingViewState state = keptInSamples(viewState, count);
    // An empty list counts as no annotations here, so the traces keep their full number of rows.
    drawTimingWindow(capture, state, annotations != nullptr && !annotations->empty());
    if (annotations != nullptr) drawAnnotationBand(*annotations, state, count);
    toggleTimingMarker(state, count);
    toggleTimingCursor(state, count);
    writeTimingRows(capture, state);
}

}  // namespace zap

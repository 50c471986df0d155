/*
 * Paints the wide timing view into a scene that holds both text cells and a pixel picture.
 * wideTimingState first gathers the window, the cursor and the ready-made texts from the view;
 * paintWideTiming then resets the scene and adds traces, ruler, annotations, marker, cursor and
 * readouts in that order. Positions pass through three units: samples become braille dot columns
 * by the zoom, dots become pixels by the picture's width, and pixels become cells by the grid. The
 * state and the layout must describe the same window, since the dot count and the trace columns
 * are used side by side.
 */
#include "views/wide_timing_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "views/annotation_band.h"
#include "views/measurement_text.h"
#include "views/sample_row.h"
#include "views/timing_window.h"
#include "views/timing_zoom.h"

namespace zap {

namespace {

// Text wider than the scene starts at column 0 instead of at a negative one.
void writeCentred(WideScene& scene, int row, std::string_view text) {
    const int column = std::max((scene.columns - static_cast<int>(text.size())) / 2, 0);
    scene.write(column, row, text);
}

// Pixel rows counted down from the top of the picture. highY and lowY are the topmost pixels of
// the two level lines, and each line reaches thickness pixels downwards from there.
struct TraceBand {
    int highY;
    int lowY;
    int thickness;
};

// The 1 in top skips the ruler's tick row, which is the picture's first cell row. With cells 16
// pixels high and two rows a trace, channel 0 starts at 16 and gets highY 20, thickness 2 and lowY
// 42, which leaves four blank pixels above the high line and four below the low one.
TraceBand traceBand(const WideLayout& layout, const WideGrid& grid, int channel) {
    const int top = (1 + channel * layout.traceRows) * grid.cellHeight;
    const int height = layout.traceRows * grid.cellHeight;
    const int inset = std::max(1, grid.cellHeight / 4);
    const int thickness = std::max(1, grid.cellHeight / 8);
    return {top + inset, top + height - 1 - inset - (thickness - 1), thickness};
}

// Dot by dot: each braille dot column of the window (a run of pixels in
// Sixel) shows its samples' levels, and a vertical line where the level
// changes or where its samples hold both. Dots that look alike are drawn
// as one run.
void drawTrace(const Capture& capture, const WideTimingState& state, const TraceBand& band, int channel,
               InkPicture& picture) {
    const int width = picture.width();
    const unsigned mask = 1u << channel;
    const Ink ink = channelInk(channel);
    // Samples outside this range were not captured, so they must not be drawn as levels; the
    // limits also keep bit() inside the array.
    const int first = std::max<int>(capture.firstIndex, 0);
    const int last = std::min<int>(capture.lastIndex, RING_SIZE - 1);
    const ZoomScale scale = zoomScale(state.zoom);
    const int bottom = band.lowY + band.thickness - 1;
    auto bit = [&](int i) { return (capture.samples[static_cast<std::size_t>(i)] & mask) != 0; };
    // Must round as widePixelOf does, or the cursor and marker would drift off the edges they
    // stand on. With 720 pixels for 160 dots, dots 1 and 2 start at pixels 4 and 9, so dots may
    // differ in width by a pixel.
    auto pixelOf = [&](int dot) { return static_cast<int>(static_cast<long long>(dot) * width / state.columns); };

    enum class Look { Nothing, Low, High, Both };
    Look runLook = Look::Nothing;
    int runStart = 0;
    // Draws the pending run from runStart up to the pixel before endDot, and at least one pixel
    // even where several dots share one. The first call finds Look::Nothing and draws nothing.
    auto drawRun = [&](int endDot) {
        const int x0 = pixelOf(runStart);
        const int x1 = std::max(x0, pixelOf(endDot) - 1);
        switch (runLook) {
            case Look::Nothing: break;
            case Look::Both: picture.fillRect(x0, band.highY, x1, bottom, ink); break;
            case Look::High: picture.fillRect(x0, band.highY, x1, band.highY + band.thickness - 1, ink); break;
            case Look::Low: picture.fillRect(x0, band.lowY, x1, bottom, ink); break;
        }
    };
    // Level of the last sample in the dot before, empty when that dot had no captured sample.
    std::optional<bool> previous;
    int dot = 0;
    for (; dot < state.columns; ++dot) {
        // At 4 samples a column, dot 3 covers leftIndex + 12 to + 15. At 4 columns a sample, dots
        // 0 to 3 all show leftIndex, and a equals b.
        const long long a = state.leftIndex + static_cast<long long>(dot) * scale.samplesPerColumn / scale.columnsPerSample;
        if (a >= state.leftIndex + state.samples) break;
        const long long b = a + scale.samplesPerColumn - 1;
        const int from = static_cast<int>(std::max<long long>(a, first));
        const int to = static_cast<int>(std::min<long long>(b, last));
        Look look = Look::Nothing;
        bool edge = false;
        if (from <= to) {
            bool high = false;
            bool low = false;
            // Stops as soon as both levels are seen, since further samples can't change the look.
            for (int i = from; i <= to && !(high && low); ++i) (bit(i) ? high : low) = true;
            look = high && low ? Look::Both : high ? Look::High : Look::Low;
            // A dot holding both levels already fills the full height, so only a dot of one level
            // needs a separate edge. The comparison is with the last sample before it: after a
            // mixed dot that ended high, a low dot gets an edge and a high dot does not.
            edge = look != Look::Both && previous && *previous != high;
            previous = bit(to);
        } else {
            // Forgetting the level keeps an edge from being drawn where captured samples begin
            // again.
            previous.reset();
        }
        if (look != runLook || edge) {
            drawRun(dot);
            runLook = look;
            runStart = dot;
        }
        if (edge) picture.fillRect(pixelOf(dot), band.highY, pixelOf(dot), bottom, ink);
    }
    // The last run is still pending when the loop ends; dot then stands one past the last dot
    // looked at, which is why it is declared outside the loop.
    drawRun(dot);
}

void drawRuler(const Capture& capture, const WideTimingState& state, const WideLayout& layout, const WideGrid& grid,
               WideScene& scene) {
    InkPicture& picture = scene.picture;
    const int width = picture.width();
    const Ruler ruler = wideRuler(state.leftIndex, state.samples, layout.traceColumns(), capture.samplePeriod);
    int freeColumn = 0;
    for (const RulerTick& tick : ruler.ticks) {
        const ZoomScale scale = zoomScale(state.zoom);
        // Worked out in floating point instead of through widePixelOf, because a tick may fall
        // between two samples. Rounding down puts a tick just left of the window at -1, where the
        // next test drops it.
        const int x = static_cast<int>(std::floor(tick.offset * scale.columnsPerSample / scale.samplesPerColumn * width / state.columns));
        if (x < 0 || x >= width) continue;
        picture.fillRect(x, grid.cellHeight / 2, x, grid.cellHeight - 1, Ink::Text);
        const int length = static_cast<int>(std::strlen(tick.label.data()));
        const int column = std::clamp(layout.labelColumns + x / grid.cellWidth - length / 2, 0, layout.columns - length);
        // A label that would touch the one before is left out, but its tick stays. A six-character
        // label at column 20 sets freeColumn to 27, so column 26 stays blank.
        if (column < freeColumn) continue;
        scene.write(column, layout.rulerValueRow, tick.label.data());
        freeColumn = column + length + 1;
    }
    // The trigger sample: a mark the height of the tick row, for a capture
    // that has one.
    if (!capture.noTrigger && TRIGGER_INDEX >= state.leftIndex && TRIGGER_INDEX < state.leftIndex + state.samples) {
        const int x0 = widePixelOf(state, width, TRIGGER_INDEX);
        const int x1 = std::max(x0, widePixelOf(state, width, TRIGGER_INDEX + 1) - 1);
        // As wide as the trigger sample but at most half a cell, so that zooming in does not turn
        // the mark into a block: with cells 10 pixels wide it stops at five.
        picture.fillRect(x0, 0, std::min(x1, x0 + std::max(1, grid.cellWidth / 2) - 1), grid.cellHeight - 1, Ink::Trigger);
    }
}

// An annotation as text over the cells from first to last: a bracket at
// each end ('<' or '>' where it runs on past the window) and its text
// centred between, or as much of the text as the cells hold when they are
// too few for brackets.
void writeAnnotation(WideScene& scene, int row, int first, int last, bool openLeft, bool openRight,
                     const std::vector<std::string>& texts) {
    const int cells = last - first + 1;
    if (cells < 3) {
        const std::string text = fitAnnotationText(texts, static_cast<std::size_t>(cells));
        scene.write(first, row, text.empty() ? std::string(static_cast<std::size_t>(cells), '|') : text);
        return;
    }
    scene.cell(first, row).character = openLeft ? '<' : '[';
    scene.cell(last, row).character = openRight ? '>' : ']';
    // Clears what an earlier annotation may have left on these cells, as the text need not fill
    // them.
    for (int column = first + 1; column < last; ++column) scene.cell(column, row).character = ' ';
    const std::string text = fitAnnotationText(texts, static_cast<std::size_t>(cells - 2));
    // For cells 10 to 19 and a text of five, eight cells lie between the brackets and the text
    // starts at 11 + 3 / 2 = 12.
    scene.write(first + 1 + (cells - 2 - static_cast<int>(text.size())) / 2, row, text);
}

// A decoder row's id in `width` characters: whole where it fits, else the
// initials of its leading parts and its last part ("mosi-bits" as "m-bits"),
// which tells a decoder's rows apart better than a cut.
std::string annotationRowLabel(std::string_view rowId, std::size_t width) {
    if (rowId.size() <= width) return std::string(rowId);
    std::string label;
    std::size_t dash = 0;
    while ((dash = rowId.find('-')) != std::string_view::npos) {
        // An empty part has no initial and adds only its dash: "mosi--bits" in eight characters
        // becomes "m--bits".
        if (dash > 0) label += rowId[0];
        label += '-';
        rowId.remove_prefix(dash + 1);
    }
    label += rowId;
    return label.substr(0, width);
}

void drawAnnotationRows(const Annotations& annotations, const WideTimingState& state, const WideLayout& layout,
                        const WideGrid& grid, WideScene& scene) {
    // Decoder rows beyond the layout's room get neither a label nor annotations.
    const int shown = std::min(layout.annotationRows, static_cast<int>(annotations.rows.size()));
    for (int row = 0; row < shown; ++row)
        scene.write(0, layout.annotationTopRow + row,
                    annotationRowLabel(annotations.rows[static_cast<std::size_t>(row)].rowId,
                                       static_cast<std::size_t>(layout.labelColumns - 1)));
    const int width = scene.picture.width();
    const int windowEnd = state.leftIndex + state.samples;
    const int lastColumn = layout.labelColumns + layout.traceColumns() - 1;
    for (const Annotation& a : annotations.annotations) {
        if (a.row < 0 || a.row >= shown) continue;
        const std::optional<AnnotationSpan> span = annotationSpanIn(a, state.leftIndex, windowEnd);
        if (!span) continue;
        const int x0 = widePixelOf(state, width, span->start);
        // The span's end is exclusive, hence the - 1. An annotation that starts and ends within
        // one dot would get x1 below x0, so the clamp gives it one pixel and thus one cell.
        const int x1 = std::clamp(widePixelOf(state, width, span->end) - 1, x0, width - 1);
        const int first = std::min(layout.labelColumns + x0 / grid.cellWidth, lastColumn);
        const int last = std::min(layout.labelColumns + x1 / grid.cellWidth, lastColumn);
        writeAnnotation(scene, layout.annotationTopRow + a.row, first, last, span->openLeft, span->openRight, a.texts);
    }
}

}  // namespace

// At least one column is kept because the pixel conversions divide by it. The marker and
// measurement texts are built in the same buffer, which works because each is copied into its own
// string before the next is written. Texts without a marker, a channel or a changed zoom stay
// empty.
WideTimingState wideTimingState(const Capture& capture, const TimingViewState& view, int columns) {
    WideTimingState state;
    state.leftIndex = view.leftIndex;
    state.zoom = view.zoom;
    state.columns = std::max(columns, 1);
    state.samples = windowSamples(state.columns, view.zoom);
    state.cursorIndex = view.cursorIndex;
    state.markerIndex = view.marker;
    state.selectedChannel = view.channel;
    std::array<char, MEASUREMENT_ROW_SIZE> row{};
    if (view.marker) state.markerText = markerRowText(capture, *view.marker, view.cursorIndex, row);
    if (view.channel) state.measurementText = measurementRowText(capture, *view.channel, view.cursorIndex, row);
    if (view.zoom != OPENING_ZOOM) state.zoomText = zoomLevelText(view.zoom);
    return state;
}

// An index outside the window gives an x outside the picture, so callers test or clamp. The
// product is taken in long long before dividing, to keep precision without overflow.
int widePixelOf(const WideTimingState& state, int width, int index) {
    const long long dot = columnOfSample(index, state.leftIndex, state.zoom);
    return static_cast<int>(dot * width / state.columns);
}

// The reset comes first because everything after it writes into the scene with these dimensions.
// The marker is drawn before the cursor, so the cursor's ink comes last where both stand on one
// sample.
void paintWideTiming(const Capture& capture, const ChannelNames& names, const WideTimingState& state,
                     const WideLayout& layout, const WideGrid& grid, WideScene& scene, const Annotations* annotations) {
    scene.reset(layout.columns, layout.rows, grid.cellWidth, grid.cellHeight, layout.labelColumns, layout.rulerTickRow,
                layout.traceColumns(), layout.areaRows());
    writeCentred(scene, 0, TIMING_TITLE);
    if (!state.zoomText.empty())
        scene.write(layout.columns - 1 - static_cast<int>(state.zoomText.size()), 0, state.zoomText);

    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        std::array<char, 4 + WIDE_NAME_LENGTH> label{};
        std::snprintf(label.data(), label.size(), "%d %.*s", channel, WIDE_NAME_LENGTH,
                      names[static_cast<std::size_t>(channel)].c_str());
        const bool selected = state.selectedChannel == channel;
        // The label goes on the middle row of its trace, or the upper of the two middle rows: row
        // 1 of three, row 0 of two.
        scene.write(0, layout.traceRow(channel) + (layout.traceRows - 1) / 2, label.data(), channelInk(channel), selected);
        drawTrace(capture, state, traceBand(layout, grid, channel), channel, scene.picture);
    }
    drawRuler(capture, state, layout, grid, scene);
    if (annotations != nullptr) drawAnnotationRows(*annotations, state, layout, grid, scene);

    InkPicture& picture = scene.picture;
    const int width = picture.width();
    const int cursorThickness = std::max(1, grid.cellWidth / 5);
    if (state.markerIndex && *state.markerIndex >= state.leftIndex && *state.markerIndex < state.leftIndex + state.samples) {
        const int x = widePixelOf(state, width, *state.markerIndex);
        for (int k = 0; k < cursorThickness; ++k) picture.verticalLine(x + k, 0, picture.height() - 1, Ink::Marker, 2);
    }
    // The cursor indexes the sample array and the late marks below, so it must lie within the
    // ring.
    const int cursor = std::clamp(state.cursorIndex, 0, RING_SIZE - 1);
    const int cursorX = widePixelOf(state, width, cursor);
    picture.fillRect(cursorX, 0, cursorX + cursorThickness - 1, picture.height() - 1, Ink::Cursor);

    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    const char* readout = sampleRowText(cursor, capture.samples[static_cast<std::size_t>(cursor)], capture.samplePeriod, row);
    writeCentred(scene, layout.cursorReadoutRow, readout);
    // The rows below line up with the readout, or start further left when they would not fit.
    const int readoutColumn = std::max((layout.columns - static_cast<int>(std::strlen(readout))) / 2, 0);
    // Right of the readout: a late cursor sample's mark, and at the row's end
    // a capture without a trigger says so.
    if (capture.lateSamples.test(static_cast<std::size_t>(cursor)))
        scene.write(readoutColumn + static_cast<int>(std::strlen(readout)), layout.cursorReadoutRow, WIDE_LATE_MARK);
    if (capture.noTrigger)
        scene.write(layout.columns - 1 - static_cast<int>(std::strlen(WIDE_NO_TRIGGER_NOTE)), layout.cursorReadoutRow,
                    WIDE_NO_TRIGGER_NOTE);
    // With 80 columns and a readout 40 long, readoutColumn is 20. A text of 40 starts there too,
    // one of 70 moves left to column 9, and one too long for the row starts at 0.
    auto rowColumn = [&](const std::string& text) {
        return std::max(0, std::min(readoutColumn, layout.columns - 1 - static_cast<int>(text.size())));
    };
    scene.write(rowColumn(state.markerText), layout.markerReadoutRow, state.markerText);
    scene.write(rowColumn(state.measurementText), layout.measurementRow, state.measurementText);
}

}  // namespace zap

/*
 * Paints the wide timing picture into a WideScene, which holds text cells and an ink picture
 * covering the tick row and the traces. wideTimingState first gathers the window, cursor, marker
 * and row texts from the view; paintWideTiming then resets the scene and draws from that state and
 * the layout. Positions go from sample to dot to pixel: widePixelOf does this for the trigger
 * mark, annotations, marker and cursor, and the traces and ruler scale dots by the same ratio, so
 * everything lines up. Order matters, since later drawing goes over earlier drawing.
 */
#include "views/wide_timing_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/annotation_row_choice.h"
#include "views/annotation_band.h"
#include "views/measurement_text.h"
#include "views/sample_row.h"
#include "views/column_fold.h"
#include "views/timing_window.h"
#include "views/timing_zoom.h"

namespace zap {

namespace {

// Text wider than the scene starts at column 0 instead of at a negative column.
void writeCentred(WideScene& scene, int row, std::string_view text) {
    const int column = std::max((scene.columns - static_cast<int>(text.size())) / 2, 0);
    scene.write(column, row, text);
}

// Pixel rows counted downwards in the picture: highY and lowY are the top rows of the two level
// lines, each thickness rows tall.
struct TraceBand {
    int highY;
    int lowY;
    int thickness;
};

// The inks there are for traces; further channels take them again.
constexpr int CHANNEL_INKS = 5;

// The 1 skips the ruler's tick row, which is the picture's first cell row. With cells 16 pixels
// high and two rows a trace, band 0 covers pixels 16 to 47: the inset is 4 and the thickness 2, so
// the high line starts at 20 and the low line at 42, leaving 4 pixels free at either end to keep
// neighbouring traces apart.
TraceBand traceBand(const WideLayout& layout, const WideGrid& grid, int band) {
    const int top = (1 + band * layout.traceRows) * grid.cellHeight;
    const int height = layout.traceRows * grid.cellHeight;
    const int inset = std::max(1, grid.cellHeight / 4);
    const int thickness = std::max(1, grid.cellHeight / 8);
    return {top + inset, top + height - 1 - inset - (thickness - 1), thickness};
}

// Dot by dot: each braille dot column of the window (a run of pixels in
// Sixel) shows its samples' levels, and a vertical line where the level
// changes or where its samples hold both. Dots that look alike are drawn
// as one run.
void drawTrace(const std::vector<FoldedColumn>& folded, const WideTimingState& state, const TraceBand& band, int channel,
               InkPicture& picture) {
    const int width = picture.width();
    const auto mask = static_cast<std::uint16_t>(1u << channel);
    const Ink ink = channelInk(channel % CHANNEL_INKS);
    const int bottom = band.lowY + band.thickness - 1;
    // Left pixel of a dot. A run ends one pixel before the dot that follows it, so neighbouring
    // runs meet without a gap; the product is taken in long long before the division.
    auto pixelOf = [&](int dot) { return static_cast<int>(static_cast<long long>(dot) * width / state.columns); };

    enum class Look { Nothing, Low, High, Both };
    Look runLook = Look::Nothing;
    int runStart = 0;
    // Draws the open run, which covers the dots from runStart up to but not including endDot.
    // Where dots are narrower than a pixel, the max still gives the run one pixel.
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
    int dot = 0;
    for (; dot < static_cast<int>(folded.size()); ++dot) {
        const FoldedColumn& column = folded[static_cast<std::size_t>(dot)];
        // A dot without samples stays Nothing, which leaves a blank stretch in the trace where the
        // capture holds no data.
        Look look = Look::Nothing;
        bool edge = false;
        if (column.hasSamples) {
            look = (column.changesInside & mask) != 0 ? Look::Both : (column.levels & mask) != 0 ? Look::High : Look::Low;
            // A Both dot already fills the whole height, so only a dot with a single level needs a
            // separate line for a change at its start.
            edge = look != Look::Both && (column.changeAtStart & mask) != 0;
        }
        if (look != runLook || edge) {
            drawRun(dot);
            runLook = look;
            runStart = dot;
        }
        // One pixel wide, at the dot's left side. The run that starts here is drawn later in the
        // same ink, so the overlap does not show.
        if (edge) picture.fillRect(pixelOf(dot), band.highY, pixelOf(dot), bottom, ink);
    }
    // The loop draws a run only when the next one begins, so the last one is still open here; dot
    // now equals the number of folded dots.
    drawRun(dot);
}

// Ticks come in rising time order, so labels are placed from left to right and one running column
// is enough to keep them apart.
void drawRuler(const Capture& capture, const WideTimingState& state, const WideLayout& layout, const WideGrid& grid,
               WideScene& scene) {
    InkPicture& picture = scene.picture;
    const int width = picture.width();
    const Ruler ruler = wideRuler(state.leftIndex, state.samples, layout.traceColumns(), capture.timeBase, capture.clockOrigin);
    int freeColumn = 0;
    for (const RulerTick& tick : ruler.ticks) {
        const ZoomScale scale = zoomScale(state.zoom);
        // A tick may fall between two samples, so its fractional offset is scaled here directly,
        // not through widePixelOf, which takes whole samples. At 2:1, offset 10.5 is dot 21; with
        // 500 dots on 1000 pixels that is pixel 42.
        const int x = static_cast<int>(std::floor(tick.offset * static_cast<double>(scale.columnsPerSample) /
                                                  static_cast<double>(scale.samplesPerColumn) * width / state.columns));
        if (x < 0 || x >= width) continue;
        picture.fillRect(x, grid.cellHeight / 2, x, grid.cellHeight - 1, Ink::Text);
        const int length = static_cast<int>(std::strlen(tick.label.data()));
        // Centred on the cell that holds the tick, then moved inwards so that the whole label
        // stays on the row.
        const int column = std::clamp(layout.labelColumns + x / grid.cellWidth - length / 2, 0, layout.columns - length);
        // A label that would touch the one before is left out, but its tick is already drawn. A
        // six-character label at column 20 makes column 27 the next free one, with one blank
        // between.
        if (column < freeColumn) continue;
        scene.write(column, layout.rulerValueRow, tick.label.data());
        freeColumn = column + length + 1;
    }
    // The trigger sample: a mark the height of the tick row, for a capture
    // that has one.
    const std::optional<SampleIndex> trigger = capture.triggerIndex();
    if (trigger && *trigger >= state.leftIndex && *trigger < state.leftIndex + state.samples) {
        const int x0 = widePixelOf(state, width, *trigger);
        const int x1 = std::max(x0, widePixelOf(state, width, *trigger + 1) - 1);
        // The mark covers the sample's own pixels but at most half a cell, so a sample spread wide
        // by a fine zoom does not fill the tick row. With cells 10 pixels wide it is at most 5
        // pixels.
        picture.fillRect(x0, 0, std::min(x1, x0 + std::max(1, grid.cellWidth / 2) - 1), grid.cellHeight - 1, Ink::Trigger);
    }
}

// An annotation as text over the cells from first to last: a bracket at
// each end ('<' or '>' where it runs on past the window) and its text
// centred between, or as much of the text as the cells hold when they are
// too few for brackets.
void writeAnnotation(WideScene& scene, int row, int first, int last, bool openLeft, bool openRight,
                     const std::vector<std::string>& texts) {
    // Both first and last are included, so an annotation within one cell has first equal to last
    // and counts as one.
    const int cells = last - first + 1;
    if (cells < 3) {
        const std::string text = fitAnnotationText(texts, static_cast<std::size_t>(cells));
        // When no text fits, bars fill the cells so that the annotation still shows.
        scene.write(first, row, text.empty() ? std::string(static_cast<std::size_t>(cells), '|') : text);
        return;
    }
    scene.cell(first, row).character = openLeft ? '<' : '[';
    scene.cell(last, row).character = openRight ? '>' : ']';
    for (int column = first + 1; column < last; ++column) scene.cell(column, row).character = ' ';
    const std::string text = fitAnnotationText(texts, static_cast<std::size_t>(cells - 2));
    // An odd remainder goes to the right: 10 cells leave 8 between the brackets, and a text of 5
    // starts after one blank and is followed by two.
    scene.write(first + 1 + (cells - 2 - static_cast<int>(text.size())) / 2, row, text);
}

void drawAnnotationRows(const Annotations& annotations, const WideTimingState& state, const WideLayout& layout,
                        const WideGrid& grid, WideScene& scene) {
    // The layout may have room for fewer rows than there are; the rows beyond it are not drawn.
    const int shown = std::min(layout.annotationRows, static_cast<int>(annotations.rows.size()));
    for (int row = 0; row < shown; ++row)
        scene.write(0, layout.annotationTopRow + row,
                    annotationRowLabel(annotations.rows[static_cast<std::size_t>(row)],
                                       static_cast<std::size_t>(layout.labelColumns - 1)));
    const int width = scene.picture.width();
    const SampleIndex windowEnd = state.leftIndex + state.samples;
    const int lastColumn = layout.labelColumns + layout.traceColumns() - 1;
    // The first sample of the dot after the one where this cell ends: where
    // the next annotation that can show starts.
    const auto sampleAfterCell = [&](int cell) {
        // Rounds up to the first dot that starts at or after the next cell's left pixel. With 10
        // label columns, cells 10 pixels wide and 200 dots on 700 pixels, cell 12 ends before
        // pixel 30; the result is dot 9, at pixel 31, as dot 8 starts at 28.
        const long long dot = (static_cast<long long>(cell + 1 - layout.labelColumns) * grid.cellWidth * state.columns + width - 1) / width;
        return firstSampleOfColumn(dot, state.leftIndex, state.zoom);
    };
    for (int row = 0; row < shown; ++row) {
        annotations.visitRow(row, state.leftIndex, windowEnd, [&](std::size_t k) {
            const std::optional<AnnotationSpan> span =
                annotationSpanIn(annotations.startOf(k), annotations.endOf(k), state.leftIndex, windowEnd);
            const int x0 = widePixelOf(state, width, span->start);
            // The span's end is exclusive, hence the pixel before it. The lower bound x0 gives an
            // annotation shorter than a pixel one pixel of its own.
            const int x1 = std::clamp(widePixelOf(state, width, span->end) - 1, x0, width - 1);
            const int first = std::min(layout.labelColumns + x0 / grid.cellWidth, lastColumn);
            const int last = std::min(layout.labelColumns + x1 / grid.cellWidth, lastColumn);
            writeAnnotation(scene, layout.annotationTopRow + row, first, last, span->openLeft, span->openRight,
                            annotations.textsOf(k));
            // Gives visitRow the later of the annotation's end and the first sample past the last
            // written cell. At coarse zoom many short annotations share a cell, and going on from
            // the end alone could write over the one just placed.
            return std::max(span->end, sampleAfterCell(last));
        });
    }
}

}  // namespace

WideTimingState wideTimingState(const Capture& capture, const TimingViewState& view, int columns) {
    WideTimingState state;
    state.leftIndex = view.leftIndex;
    state.zoom = view.zoom;
    // Pixel positions are divided by this count of dots, so it must not be zero.
    state.columns = std::max(columns, 1);
    state.samples = windowSamples(state.columns, view.zoom, capture.sampleCount());
    state.cursorIndex = view.cursorIndex;
    state.markerIndex = view.marker;
    state.selectedChannel = view.channel;
    std::array<char, MEASUREMENT_ROW_SIZE> row{};
    // The state keeps its own copy of each text, so the same buffer can serve both rows. Without a
    // marker or a selected channel the text stays empty.
    if (view.marker) state.markerText = markerRowText(capture, *view.marker, view.cursorIndex, row);
    if (view.channel) state.measurementText = measurementRowText(capture, *view.channel, view.cursorIndex, row);
    if (view.zoom != OPENING_ZOOM) state.zoomText = zoomLevelText(view.zoom);
    return state;
}

// Gives the left pixel of the sample's dot, not clipped to the picture. At 2:1 with the window
// starting at 100, sample 110 is dot 20; 500 dots on 1000 pixels put it at pixel 40.
int widePixelOf(const WideTimingState& state, int width, SampleIndex index) {
    const SampleIndex dot = columnOfSample(index, state.leftIndex, state.zoom);
    return static_cast<int>(dot * width / state.columns);
}

void paintWideTiming(const Capture& capture, const ChannelNames& names, const WideTimingState& state,
                     const WideLayout& layout, const WideGrid& grid, WideScene& scene, const Annotations* annotations) {
    // The picture starts at the tick row and right of the labels, so its pixel row 0 is the top of
    // the tick row, while text rows count from the top of the scene.
    scene.reset(layout.columns, layout.rows, grid.cellWidth, grid.cellHeight, layout.labelColumns, layout.rulerTickRow,
                layout.traceColumns(), layout.areaRows());
    writeCentred(scene, 0, TIMING_TITLE);
    if (!state.ownerLine.empty()) {
        // Left of the title where there is room, else over it.
        const int titleColumn = (layout.columns - static_cast<int>(std::strlen(TIMING_TITLE))) / 2;
        // Cells left of the zoom text with one blank between: on 80 columns "1:16" starts at
        // column 75, so 74 cells remain, columns 0 to 73.
        const int room = layout.columns - 2 - static_cast<int>(state.zoomText.size());
        // The owner line starts at column 1, and the 2 counts that cell and a blank before the
        // title.
        if (static_cast<int>(state.ownerLine.size()) + 2 <= titleColumn) {
            scene.write(1, 0, state.ownerLine);
        } else {
            std::string line = state.ownerLine.substr(0, static_cast<std::size_t>(std::max(room, 0)));
            // Padding with blanks wipes out the title, which is already written and would show
            // behind a shorter line.
            line.resize(static_cast<std::size_t>(std::max(room, 0)), ' ');
            scene.write(0, 0, line);
        }
    }
    if (!state.zoomText.empty())
        scene.write(layout.columns - 1 - static_cast<int>(state.zoomText.size()), 0, state.zoomText);

    // One fold of the window serves every trace.
    std::vector<FoldedColumn> folded;
    const SampleIndex readFirst = std::max<SampleIndex>({state.leftIndex, capture.firstIndex, 0});
    // lastIndex is itself a recorded sample, hence the + 1. The range is cut to the window, the
    // recorded samples and the store, and dots outside it are drawn blank.
    const SampleIndex readEnd = std::min<SampleIndex>({capture.lastIndex + 1, state.leftIndex + state.samples, capture.sampleCount()});
    foldColumns(capture.samples(), readFirst, readEnd, state.leftIndex, state.columns, state.zoom, folded);
    const ShownChannels shown = shownChannels(capture.channelCount, state.selectedChannel, layout.channelRows);
    // Must agree with wideLayoutFor, which reserves a second digit in the label column under the
    // same condition.
    const int numberWidth = capture.channelCount > 10 ? 2 : 1;
    for (int band = 0; band < shown.count; ++band) {
        const int channel = shown.first + band;
        std::array<char, 8 + WIDE_NAME_LENGTH> label{};
        const char* name = static_cast<std::size_t>(channel) < names.size() ? names[static_cast<std::size_t>(channel)].c_str() : "";
        std::snprintf(label.data(), label.size(), "%*d %.*s", numberWidth, channel, WIDE_NAME_LENGTH, name);
        const bool selected = state.selectedChannel == channel;
        // The label stands on the band's middle row, the upper of two middle ones: with four rows,
        // the second.
        scene.write(0, layout.traceRow(band) + (layout.traceRows - 1) / 2, label.data(), channelInk(channel % CHANNEL_INKS),
                    selected);
        drawTrace(folded, state, traceBand(layout, grid, band), channel, scene.picture);
    }
    drawRuler(capture, state, layout, grid, scene);
    if (annotations != nullptr) drawAnnotationRows(*annotations, state, layout, grid, scene);

    InkPicture& picture = scene.picture;
    const int width = picture.width();
    const int cursorThickness = std::max(1, grid.cellWidth / 5);
    // A marker outside the window gets no line here, but its text row is still written below.
    if (state.markerIndex && *state.markerIndex >= state.leftIndex && *state.markerIndex < state.leftIndex + state.samples) {
        const int x = widePixelOf(state, width, *state.markerIndex);
        for (int k = 0; k < cursorThickness; ++k) picture.verticalLine(x + k, 0, picture.height() - 1, Ink::Marker, 2);
    }
    const SampleIndex cursor = std::clamp<SampleIndex>(state.cursorIndex, 0, std::max<SampleIndex>(capture.sampleCount() - 1, 0));
    const int cursorX = widePixelOf(state, width, cursor);
    // Drawn after the traces and the marker, so the cursor stays visible where they meet.
    picture.fillRect(cursorX, 0, cursorX + cursorThickness - 1, picture.height() - 1, Ink::Cursor);

    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    const char* readout = sampleRowText(capture, cursor, row);
    writeCentred(scene, layout.cursorReadoutRow, readout);
    // The rows below line up with the readout, or start further left when they would not fit.
    const int readoutColumn = std::max((layout.columns - static_cast<int>(std::strlen(readout))) / 2, 0);
    // Right of the readout: a late cursor sample's mark, and at the row's end
    // a capture without a trigger says so.
    if (capture.late.contains(cursor))
        scene.write(readoutColumn + static_cast<int>(std::strlen(readout)), layout.cursorReadoutRow, WIDE_LATE_MARK);
    if (capture.noTrigger)
        scene.write(layout.columns - 1 - static_cast<int>(std::strlen(WIDE_NO_TRIGGER_NOTE)), layout.cursorReadoutRow,
                    WIDE_NO_TRIGGER_NOTE);
    // On 80 columns with the readout at column 20, a text of 70 characters starts at column 9,
    // which keeps the last column free.
    auto rowColumn = [&](const std::string& text) {
        return std::max(0, std::min(readoutColumn, layout.columns - 1 - static_cast<int>(text.size())));
    };
    scene.write(rowColumn(state.markerText), layout.markerReadoutRow, state.markerText);
    scene.write(rowColumn(state.measurementText), layout.measurementRow, state.measurementText);
}

}  // namespace zap

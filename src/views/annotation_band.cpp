/*
 * Turns the annotations in the visible sample window into bracket marks with fitted text, and
 * draws them under the traces. annotationMarks works out the positions without drawing: it clips
 * annotations with annotationSpanIn, maps samples to pixel columns and picks a text with
 * fitAnnotationText. drawAnnotationBand puts the finished marks on the screen. Sample ranges are
 * half-open, so an end index is one past the last sample.
 */
#include "views/annotation_band.h"

#include <algorithm>

#include "platform/console/screen_text.h"
#include "platform/graphics/graphics.h"
#include "views/timing_picture_layout.h"

namespace zap {

std::string fitAnnotationText(const std::vector<std::string>& texts, std::size_t maxChars) {
    // The length is tested after conversion to the screen's characters, since those are what take
    // up columns; a text may have more bytes before it.
    for (const std::string& text : texts)
        if (std::string shown = singleByteText(text); shown.size() <= maxChars) return shown;
    if (texts.empty()) return {};
    return singleByteText(texts.back()).substr(0, maxChars);
}

std::optional<AnnotationSpan> annotationSpanIn(SampleIndex start, SampleIndex end, SampleIndex windowStart,
                                               SampleIndex windowEnd) {
    if (end <= windowStart || start >= windowEnd) return std::nullopt;
    // An annotation that starts and ends at sample 5 becomes 5..6, so it still has a width. The
    // open flags compare the unclipped ends, which the clipped span no longer shows.
    return AnnotationSpan{std::max(start, windowStart), std::min(std::max(end, start + 1), windowEnd), start < windowStart,
                          end > windowEnd};
}

std::vector<AnnotationMark> annotationMarks(const Annotations& annotations, SampleIndex leftIndex, int zoom,
                                            SampleIndex sampleCount) {
    std::vector<std::pair<std::size_t, AnnotationMark>> placed;
    const SampleIndex windowEnd = leftIndex + windowSamples(TRACE_COLUMNS, zoom, sampleCount);
    const auto x = [&](SampleIndex index) { return static_cast<int>(TRACE_LEFT_X + columnOfSample(index, leftIndex, zoom)); };
    for (int row = 0; row < ANNOTATION_ROWS_SHOWN; ++row) {
        annotations.visitRow(row, leftIndex, windowEnd, [&](std::size_t k) {
            const std::optional<AnnotationSpan> span =
                annotationSpanIn(annotations.startOf(k), annotations.endOf(k), leftIndex, windowEnd);
            const int x1 = x(span->start);
            // The right side is the pixel before the end sample's column, but not left of x1,
            // because at coarse zoom both ends can share a column.
            AnnotationMark mark{x1, std::min(std::max(x1, x(span->end) - 1), GRAPHICS_WIDTH - 1),
                                ANNOTATION_BAND_TOP_Y + row * ANNOTATION_ROW_HEIGHT, span->openLeft, span->openRight, 0, {}};
            // Counts the pixels strictly between the two sides. With x1 = 100 and x2 = 141 that is
            // 40, room for 5 characters, and the text starts at 121 - 20 = 101.
            const int room = mark.x2 - mark.x1 - 1;
            mark.text = fitAnnotationText(annotations.textsOf(k), room > 0 ? static_cast<std::size_t>(room / ANNOTATION_CHAR_WIDTH) : 0);
            mark.textX = (mark.x1 + mark.x2 + 1) / 2 - static_cast<int>(mark.text.size()) * ANNOTATION_CHAR_WIDTH / 2;
            // Continuing at the next pixel column's first sample keeps a crowded row to about one
            // mark a column, however many annotations it holds.
            const SampleIndex resume = firstSampleOfColumn(columnOfSample(std::max(span->start, span->end - 1), leftIndex, zoom) + 1,
                                                           leftIndex, zoom);
            placed.emplace_back(k, std::move(mark));
            return resume;
        });
    }
    // The marks were gathered row by row; sorting by index k puts them in the order of the
    // annotations.
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AnnotationMark> marks;
    marks.reserve(placed.size());
    for (auto& [k, mark] : placed) marks.push_back(std::move(mark));
    return marks;
}

void drawAnnotationBand(const Annotations& annotations, const TimingViewState& state, SampleIndex sampleCount) {
    setwritemode(0);
    for (const AnnotationMark& mark : annotationMarks(annotations, state.leftIndex, state.zoom, sampleCount)) {
        // The bottom edge lies 10 pixels below the mark's top, which leaves 5 free pixel lines
        // before the next row.
        const int bottom = mark.y + ANNOTATION_ROW_HEIGHT - 6;
        line(mark.x1, bottom, mark.x2, bottom);
        // A side is left out where the annotation runs on past the window, so a clipped bracket
        // doesn't look like a real start or end.
        if (!mark.openLeft) line(mark.x1, mark.y, mark.x1, bottom);
        if (!mark.openRight) line(mark.x2, mark.y, mark.x2, bottom);
        if (!mark.text.empty()) outtextxy(mark.textX, mark.y + 1, mark.text.c_str());
    }
}

std::optional<SampleIndex> stepToAnnotation(const Annotations& annotations, int row, SampleIndex fromIndex,
                                            AnnotationStep step) {
    return step == AnnotationStep::Next ? annotations.nextStartInRow(row, fromIndex)
                                        : annotations.previousStartInRow(row, fromIndex);
}

}  // namespace zap

/*
 * Turns decoder annotations into brackets with centred text under the timing traces. Each
 * annotation is clipped to the visible sample window, converted to pixel columns and given the
 * text that fits its width; drawing then works from the finished marks alone. A separate search
 * over the same list finds the neighbouring annotation in a row.
 */
#include "views/annotation_band.h"

#include <algorithm>

#include "platform/console/screen_text.h"
#include "platform/graphics/graphics.h"
#include "views/timing_window.h"

namespace zap {

std::string fitAnnotationText(const std::vector<std::string>& texts, std::size_t maxChars) {
    for (const std::string& text : texts)
        if (std::string shown = singleByteText(text); shown.size() <= maxChars) return shown;
    // Without this check, back() on an empty list would be undefined.
    if (texts.empty()) return {};
    return singleByteText(texts.back()).substr(0, maxChars);
}

std::optional<AnnotationSpan> annotationSpanIn(const Annotation& a, int windowStart, int windowEnd) {
    if (a.endIndex <= windowStart || a.startIndex >= windowEnd) return std::nullopt;
    // An annotation with equal start and end is widened to one sample: 5 to 5 in the window [0,
    // 10) becomes [5, 6).
    return AnnotationSpan{std::max(a.startIndex, windowStart), std::min(std::max(a.endIndex, a.startIndex + 1), windowEnd),
                          a.startIndex < windowStart, a.endIndex > windowEnd};
}

std::vector<AnnotationMark> annotationMarks(const Annotations& annotations, int leftIndex, int zoom) {
    std::vector<AnnotationMark> marks;
    const int windowEnd = leftIndex + windowSamples(TRACE_COLUMNS, zoom);
    const auto x = [&](int index) { return TRACE_LEFT_X + columnOfSample(index, leftIndex, zoom); };
    for (const Annotation& a : annotations.annotations) {
        if (a.row < 0 || a.row >= ANNOTATION_ROWS_SHOWN) continue;
        const std::optional<AnnotationSpan> span = annotationSpanIn(a, leftIndex, windowEnd);
        if (!span) continue;
        const int x1 = x(span->start);
        // The right edge is the pixel before the column of the span's end. It is held at x1 or
        // beyond, for spans whose ends share a column, and within the picture's width.
        AnnotationMark mark{x1, std::min(std::max(x1, x(span->end) - 1), GRAPHICS_WIDTH - 1),
                            ANNOTATION_BAND_TOP_Y + a.row * ANNOTATION_ROW_HEIGHT, span->openLeft, span->openRight, 0, {}};
        // Leaves out the two edge columns: x1 = 100 and x2 = 140 give 39 pixels, so 4 characters
        // fit, and such a text starts at 120 - 16 = 104.
        const int room = mark.x2 - mark.x1 - 1;
        mark.text = fitAnnotationText(a.texts, room > 0 ? static_cast<std::size_t>(room / ANNOTATION_CHAR_WIDTH) : 0);
        mark.textX = (mark.x1 + mark.x2 + 1) / 2 - static_cast<int>(mark.text.size()) * ANNOTATION_CHAR_WIDTH / 2;
        marks.push_back(std::move(mark));
    }
    return marks;
}

void drawAnnotationBand(const Annotations& annotations, const TimingViewState& state) {
    // Mode 0 overwrites pixels instead of combining them with the picture by XOR.
    setwritemode(0);
    for (const AnnotationMark& mark : annotationMarks(annotations, state.leftIndex, state.zoom)) {
        const int bottom = mark.y + ANNOTATION_ROW_HEIGHT - 6;
        line(mark.x1, bottom, mark.x2, bottom);
        if (!mark.openLeft) line(mark.x1, mark.y, mark.x1, bottom);
        if (!mark.openRight) line(mark.x2, mark.y, mark.x2, bottom);
        if (!mark.text.empty()) outtextxy(mark.textX, mark.y + 1, mark.text.c_str());
    }
}

std::optional<int> stepToAnnotation(const Annotations& annotations, int row, int fromIndex, AnnotationStep step) {
    std::optional<int> found;
    // Relies on a row's annotations being in order of startIndex: Next returns the first one past
    // fromIndex, while Previous keeps overwriting its result until the last one before it remains.
    for (const Annotation& a : annotations.annotations) {
        if (a.row != row) continue;
        if (step == AnnotationStep::Next && a.startIndex > fromIndex) return a.startIndex;
        if (step == AnnotationStep::Previous && a.startIndex < fromIndex) found = a.startIndex;
    }
    return found;
}

}  // namespace zap

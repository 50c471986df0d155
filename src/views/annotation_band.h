#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/annotation.h"
#include "views/timing_view_state.h"
#include "views/timing_zoom.h"

namespace zap {

// The annotation rows of the timing picture, in the band under the traces:
// one row per decoder row, each annotation's text over its samples.
inline constexpr int ANNOTATION_BAND_TOP_Y = 96;
inline constexpr int ANNOTATION_ROW_HEIGHT = 16;
// Five rows end above the marker's and the measurement's rows.
inline constexpr int ANNOTATION_ROWS_SHOWN = 5;
inline constexpr int ANNOTATION_CHAR_WIDTH = 8;

// The longest of texts (longest first) that has at most maxChars
// characters, else the shortest cut to maxChars; in the screens' characters.
std::string fitAnnotationText(const std::vector<std::string>& texts, std::size_t maxChars);

// The part of an annotation inside the window [windowStart, windowEnd),
// at least one sample long; nothing when it lies outside.
struct AnnotationSpan {
    SampleIndex start;
    SampleIndex end;
    bool openLeft;   // starts before the window
    bool openRight;  // ends after it
};
std::optional<AnnotationSpan> annotationSpanIn(SampleIndex start, SampleIndex end, SampleIndex windowStart,
                                               SampleIndex windowEnd);

// One annotation as drawn: a bracket from x1 to x2 under its text.
struct AnnotationMark {
    int x1;
    int x2;
    int y;
    bool openLeft;   // starts before the window
    bool openRight;  // ends after it
    int textX;
    std::string text;
    bool operator==(const AnnotationMark&) const = default;
};

// The marks of the window starting at leftIndex at the zoom level, rows
// past the band left out; where annotations of a row crowd one pixel
// column, the first of them stands for the rest.
std::vector<AnnotationMark> annotationMarks(const Annotations& annotations, SampleIndex leftIndex, int zoom = OPENING_ZOOM,
                                            SampleIndex sampleCount = RING_SIZE);

// Draws the marks of the state's window over the band of the picture
// drawTimingWindow drew.
void drawAnnotationBand(const Annotations& annotations, const TimingViewState& state, SampleIndex sampleCount = RING_SIZE);

enum class AnnotationStep { Next, Previous };

// The start of the nearest annotation of row after (Next) or before
// (Previous) fromIndex, not counting one that starts there.
std::optional<SampleIndex> stepToAnnotation(const Annotations& annotations, int row, SampleIndex fromIndex,
                                            AnnotationStep step);

}  // namespace zap

/*
 * Summarizes the samples under each pixel column as one bit mask per question, so a picture can
 * draw its channels without reading samples again.
 */
#include "views/column_fold.h"

#include <algorithm>

#include "views/timing_zoom.h"

namespace zap {

void foldColumns(const SampleStore& samples, SampleIndex readFirst, SampleIndex readEnd, SampleIndex leftIndex,
                 int columns, int level, std::vector<FoldedColumn>& out) {
    // Columns the loop skips or never reaches keep this default, with hasSamples false.
    out.assign(static_cast<std::size_t>(std::max(columns, 0)), FoldedColumn{});
    const SampleIndex first = std::max<SampleIndex>(readFirst, 0);
    const SampleIndex end = std::min(readEnd, samples.size());
    if (first >= end) return;
    const ZoomScale scale = zoomScale(level);
    for (int column = 0; column < columns; ++column) {
        FoldedColumn& folded = out[static_cast<std::size_t>(column)];
        SampleIndex a = 0;
        SampleIndex b = 0;  // one past the column's last sample
        bool startsSample = true;
        if (scale.samplesPerColumn > 1) {
            a = leftIndex + column * scale.samplesPerColumn;
            b = a + scale.samplesPerColumn;
        } else {
            // With 4 columns per sample, column 6 shows sample leftIndex + 1 and isn't the first
            // of its four, so it carries no change at its start.
            const SampleIndex offset = column / scale.columnsPerSample;
            a = leftIndex + offset;
            b = a + 1;
            startsSample = column % scale.columnsPerSample == 0;
        }
        if (b <= first) continue;
        if (a >= end) break;
        a = std::max(a, first);
        b = std::min(b, end);
        folded.hasSamples = true;
        folded.levels = samples.at(a);
        // Begins at a + 1 because a change on arriving at sample a belongs to changeAtStart.
        if (b - a > 1) folded.changesInside = samples.changesIn(a + 1, b - 1);
        if (startsSample && a > first) folded.changeAtStart = static_cast<std::uint16_t>(samples.at(a) ^ samples.at(a - 1));
    }
}

}  // namespace zap

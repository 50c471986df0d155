#pragma once

#include <cstdint>
#include <vector>

#include "model/sample_store.h"

namespace zap {

// What the samples under one pixel column of a picture show, for every
// channel at once: one question to the samples' change summary serves all
// traces of every picture (the fixed one, the wide one, and whatever draws
// them: braille, Sixel, ASCII, PNG).
struct FoldedColumn {
    bool hasSamples = false;
    // Each channel's level at the column's first sample.
    std::uint16_t levels = 0;
    // The channels that change between the column's samples.
    std::uint16_t changesInside = 0;
    // The channels whose first sample differs from the sample before the
    // column, where that sample is read too; at the fine levels only the
    // first column of a sample carries it.
    std::uint16_t changeAtStart = 0;
};

// The window of `columns` pixel columns from leftIndex at a zoom level
// (see timing_zoom.h), reading only the samples readFirst..readEnd - 1.
// Each column's samples are those zoomScale gives it.
void foldColumns(const SampleStore& samples, SampleIndex readFirst, SampleIndex readEnd, SampleIndex leftIndex,
                 int columns, int level, std::vector<FoldedColumn>& out);

}  // namespace zap

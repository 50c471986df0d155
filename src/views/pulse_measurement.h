#pragma once

#include <optional>

#include "model/capture.h"

namespace zap {

// The capture's samples that lie inside its sample array: firstIndex..lastIndex
// cut to the samples there are; empty (first > last) when there are none.
struct SampleSpan {
    SampleIndex first;
    SampleIndex last;
    constexpr bool contains(SampleIndex index) const { return index >= first && index <= last; }
};
SampleSpan capturedSpan(const Capture& capture);

// The nearest sample after (before) index where the channel's bit differs
// from the sample before it, inside the captured span; nothing when there
// is no such change. The change summary answers without walking the samples.
std::optional<SampleIndex> nextChange(const Capture& capture, int channel, SampleIndex index);
std::optional<SampleIndex> previousChange(const Capture& capture, int channel, SampleIndex index);

// The run of equal bits of one channel that a sample lies in, and what it
// tells of the signal. A width is known only when both edges of its run lie
// inside the captured span; the opposite run is the one after this run, or
// the one before it when the one after is cut off by the capture's end.
struct PulseMeasurement {
    bool high = false;
    std::optional<SampleIndex> width;
    std::optional<SampleIndex> oppositeWidth;
    // From this run's first edge to the next edge of the same direction
    // (or from the opposite run's first edge, when it is the one before).
    std::optional<SampleIndex> period;
    // The high part of the period, in percent.
    std::optional<double> dutyPercent;

    bool operator==(const PulseMeasurement&) const = default;
};

// Nothing when index lies outside the captured span.
std::optional<PulseMeasurement> measurePulse(const Capture& capture, int channel, SampleIndex index);

}  // namespace zap

/*
 * Measures one channel around a sample: where its level changes and how wide its pulses are.
 * Samples outside the captured span are cut off first, and a pulse that touches the span's limits
 * has no known width. A measurement grows a run of equal bits around the sample, then one beside
 * it, and derives period and duty cycle from the two.
 */
#include "views/pulse_measurement.h"

#include <algorithm>

namespace zap {

namespace {

// Does not check the index, so callers stay inside the span; the capture must outlive this object.
struct ChannelBits {
    const Capture& capture;
    unsigned mask;
    bool operator()(int index) const { return (capture.samples[static_cast<std::size_t>(index)] & mask) != 0; }
};

// A run of equal bits inside the span, and whether each of its edges lies
// inside the span too (a run that reaches the span's end has no known edge there).
struct Run {
    int first;
    int last;
    bool startKnown;
    bool endKnown;

    bool whole() const { return startKnown && endKnown; }
    int width() const { return last - first + 1; }
};

// index must lie in the span. With span 0..9 and high samples 2..4, index 3 gives first 2, last 4,
// both edges known.
Run runAround(const ChannelBits& bit, SampleSpan span, int index) {
    const bool v = bit(index);
    int first = index;
    while (first > span.first && bit(first - 1) == v) --first;
    int last = index;
    while (last < span.last && bit(last + 1) == v) ++last;
    return Run{first, last, first > span.first, last < span.last};
}

}  // namespace

SampleSpan capturedSpan(const Capture& capture) {
    return SampleSpan{std::max<int>(capture.firstIndex, 0), std::min<int>(capture.lastIndex, RING_SIZE - 1)};
}

std::optional<int> nextChange(const Capture& capture, int channel, int index) {
    const SampleSpan span = capturedSpan(capture);
    const ChannelBits bit{capture, 1u << channel};
    // Begins at the span's second sample at the earliest, since bit(i - 1) must be captured too.
    for (int i = std::max(index + 1, span.first + 1); i <= span.last; ++i)
        if (bit(i) != bit(i - 1)) return i;
    return std::nullopt;
}

std::optional<int> previousChange(const Capture& capture, int channel, int index) {
    const SampleSpan span = capturedSpan(capture);
    const ChannelBits bit{capture, 1u << channel};
    for (int i = std::min(index - 1, span.last); i > span.first; --i)
        if (bit(i) != bit(i - 1)) return i;
    return std::nullopt;
}

std::optional<PulseMeasurement> measurePulse(const Capture& capture, int channel, int index) {
    const SampleSpan span = capturedSpan(capture);
    if (!span.contains(index)) return std::nullopt;
    const ChannelBits bit{capture, 1u << channel};
    const Run run = runAround(bit, span, index);

    PulseMeasurement m;
    m.high = bit(index);
    if (run.whole()) m.width = run.width();
    std::optional<Run> opposite;
    if (run.endKnown) {
        // endKnown guarantees that run.last + 1 is in the span. This neighbour's start is known
        // too, so only its far end decides whether it is whole.
        const Run after = runAround(bit, span, run.last + 1);
        if (after.whole()) opposite = after;
    }
    if (!opposite && run.startKnown) {
        const Run before = runAround(bit, span, run.first - 1);
        if (before.whole()) opposite = before;
    }
    if (opposite) m.oppositeWidth = opposite->width();
    if (m.width && m.oppositeWidth) {
        m.period = *m.width + *m.oppositeWidth;
        // High for 3 samples and low for 5 gives period 8 and 37.5 percent, whichever of the two
        // runs index lies in.
        const int highWidth = m.high ? *m.width : *m.oppositeWidth;
        m.dutyPercent = 100.0 * highWidth / *m.period;
    }
    return m;
}

}  // namespace zap

/*
 * Finds where one channel's bit changes, and measures the run of equal bits around a sample
 * together with a run beside it for width, period and duty. The queries first cut the capture to
 * capturedSpan and give nothing when that leaves no sample to look at. The edges come from the
 * sample store's change queries with a one-bit mask of 16 bits, so channel must be 0 to 15.
 */
#include "views/pulse_measurement.h"

#include <algorithm>

namespace zap {

namespace {

// A run of equal bits inside the span, and whether each of its edges lies
// inside the span too (a run that reaches the span's end has no known edge there).
struct Run {
    SampleIndex first;
    SampleIndex last;
    bool startKnown;
    bool endKnown;

    bool whole() const { return startKnown && endKnown; }
    SampleIndex width() const { return last - first + 1; }
};

// previousChange gets index + 1 so that index itself can be the start; nextChange names the next
// run's first sample, hence the - 1 below. In a span 0..99 with changes at 10 and 15, index 12
// gives 10..14, width 5, both edges known; index 5 gives 0..9 with its start unknown.
Run runAround(const Capture& capture, std::uint16_t mask, SampleSpan span, SampleIndex index) {
    const SampleStore& samples = capture.samples();
    const std::optional<SampleIndex> start = samples.previousChange(mask, index + 1, span.first);
    const std::optional<SampleIndex> after = samples.nextChange(mask, index, span.last);
    const SampleIndex first = start.value_or(span.first);
    const SampleIndex last = after ? *after - 1 : span.last;
    return Run{first, last, first > span.first, last < span.last};
}

}  // namespace

SampleSpan capturedSpan(const Capture& capture) {
    return SampleSpan{std::max<SampleIndex>(capture.firstIndex, 0), std::min<SampleIndex>(capture.lastIndex, capture.sampleCount() - 1)};
}

std::optional<SampleIndex> nextChange(const Capture& capture, int channel, SampleIndex index) {
    const SampleSpan span = capturedSpan(capture);
    if (span.first > span.last) return std::nullopt;
    return capture.samples().nextChange(static_cast<std::uint16_t>(1u << channel), std::max(index, span.first), span.last);
}

std::optional<SampleIndex> previousChange(const Capture& capture, int channel, SampleIndex index) {
    const SampleSpan span = capturedSpan(capture);
    if (span.first > span.last) return std::nullopt;
    return capture.samples().previousChange(static_cast<std::uint16_t>(1u << channel), std::min(index, span.last + 1),
                                            span.first);
}

std::optional<PulseMeasurement> measurePulse(const Capture& capture, int channel, SampleIndex index) {
    const SampleSpan span = capturedSpan(capture);
    if (!span.contains(index)) return std::nullopt;
    const auto mask = static_cast<std::uint16_t>(1u << channel);
    const Run run = runAround(capture, mask, span, index);

    PulseMeasurement m;
    m.high = (capture.sample(index) & mask) != 0;
    if (run.whole()) m.width = run.width();
    std::optional<Run> opposite;
    // A known end means that run.last + 1 still lies inside the span.
    if (run.endKnown) {
        const Run after = runAround(capture, mask, span, run.last + 1);
        if (after.whole()) opposite = after;
    }
    if (!opposite && run.startKnown) {
        const Run before = runAround(capture, mask, span, run.first - 1);
        if (before.whole()) opposite = before;
    }
    if (opposite) m.oppositeWidth = opposite->width();
    // A run cut off by the span has no width and so no period, though its neighbour's width may be
    // known. A high run 10..14 paired with a low run 15..29 gives 5 + 15 = 20 and a duty of 25
    // percent. Whole runs hold at least one sample each, so the period is never zero.
    if (m.width && m.oppositeWidth) {
        m.period = *m.width + *m.oppositeWidth;
        const SampleIndex highWidth = m.high ? *m.width : *m.oppositeWidth;
        m.dutyPercent = 100.0 * static_cast<double>(highWidth) / static_cast<double>(*m.period);
    }
    return m;
}

}  // namespace zap

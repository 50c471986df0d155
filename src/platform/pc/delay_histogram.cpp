/*
 * Sorts delays into logarithmic buckets whose weights fade by decay.
 */
#include "platform/pc/delay_histogram.h"

#include <cmath>

namespace zap {

void DelayHistogram::add(std::int64_t delayNs) {
    total_ += 1;
    if (delayNs < 1000) return;
    // For 3000 ns, log2(3) * 4 is 6.34, so bucket 6, whose middle is about 3084 ns. Longer delays
    // than the range share the last bucket.
    const double octaves = std::log2(static_cast<double>(delayNs) / 1000.0);
    const int bucket = static_cast<int>(octaves * BUCKETS_PER_OCTAVE);
    weights_[static_cast<std::size_t>(bucket < BUCKETS ? bucket : BUCKETS - 1)] += 1;
}

void DelayHistogram::decay(double factor) {
    for (double& w : weights_) w *= factor;
    total_ *= factor;
}

std::int64_t DelayHistogram::middleOf(int bucket) {
    return static_cast<std::int64_t>(1000.0 * std::exp2((bucket + 0.5) / BUCKETS_PER_OCTAVE));
}

}  // namespace zap

/*
 * Lines two captures up by their clock 0 and looks for the first differing word on the chosen
 * channels.
 */
#include "model/capture_comparison.h"

#include <algorithm>

namespace zap {

bool capturesDiffer(const Capture& a, const Capture& b, std::uint16_t channels) {
    if (channels == 0) return false;
    // Both from their clock 0.
    const SampleIndex first = std::max(std::max<SampleIndex>(a.firstIndex, 0) - a.clockOrigin,
                                       std::max<SampleIndex>(b.firstIndex, 0) - b.clockOrigin);
    // Stretches of 0 to 99 and -4094 to 4097 share 0 to 99; without an overlap last is below first
    // and the loop never runs.
    const SampleIndex last = std::min(std::min(a.lastIndex, a.sampleCount() - 1) - a.clockOrigin,
                                      std::min(b.lastIndex, b.sampleCount() - 1) - b.clockOrigin);
    for (SampleIndex k = first; k <= last; ++k)
        if (((a.sample(a.clockOrigin + k) ^ b.sample(b.clockOrigin + k)) & channels) != 0) return true;
    return false;
}

}  // namespace zap

#pragma once

#include <cstdint>
#include <vector>

#include "model/capture.h"

namespace zap::testing {

// Every sample word of a capture, for tests that look at them all.
inline std::vector<std::uint16_t> wordsOf(const Capture& capture) {
    std::vector<std::uint16_t> words(static_cast<std::size_t>(capture.sampleCount()));
    for (SampleIndex i = 0; i < capture.sampleCount(); ++i) words[static_cast<std::size_t>(i)] = capture.sample(i);
    return words;
}

}  // namespace zap::testing

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/capture.h"
#include "model/capture_builder.h"

namespace zap::testing {

// A capture as a device or another tool's file gives it: `count` samples of
// `channels` channels D0.. at `hertz`, sample i being wordOf(i), the
// trigger before sample `trigger` when there is one.
template <class WordOf>
Capture rateCapture(SampleIndex count, int channels, std::uint64_t hertz, std::optional<SampleIndex> trigger,
                    WordOf wordOf) {
    SampleStreamInfo info;
    for (int k = 0; k < channels; ++k) info.channelNames.push_back("D" + std::to_string(k));
    info.sampleRate = hertz;
    CaptureBuilder builder;
    builder.header(info);
    const int unit = channels > 8 ? 2 : 1;
    std::vector<std::uint8_t> block;
    auto flush = [&] {
        builder.logic(block.data(), block.size(), unit);
        block.clear();
    };
    for (SampleIndex i = 0; i < count; ++i) {
        if (trigger && i == *trigger) {
            if (!block.empty()) flush();
            builder.trigger();
        }
        const std::uint16_t word = wordOf(i);
        block.push_back(static_cast<std::uint8_t>(word));
        if (unit == 2) block.push_back(static_cast<std::uint8_t>(word >> 8));
        if (block.size() >= 65536) flush();
    }
    if (!block.empty()) flush();
    builder.end();
    std::string problem;
    std::optional<Capture> capture = builder.finish(problem);
    if (!capture) throw std::runtime_error("rateCapture: " + problem);
    return *std::move(capture);
}

}  // namespace zap::testing

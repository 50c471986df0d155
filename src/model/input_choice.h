#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zap {

// What the input screen offers of one input: its channels, the rates it
// takes (none: the interval timer's clocks, as for the port), the deepest
// capture it holds (0: as deep as memory allows) and its own trigger's
// kinds as libsigrok names them.
struct InputOffer {
    std::vector<std::string> channelNames;
    std::vector<std::uint64_t> rates;
    std::uint64_t rate = 0;  // what it runs at now, 0 when it does not say
    std::uint64_t maxSamples = 0;
    std::string hardwareTriggerKinds;
    bool operator==(const InputOffer&) const = default;
};

// The depth when none is chosen, and the pre-trigger share the port's
// capture has always had (half its ring before the trigger).
inline constexpr std::int64_t DEFAULT_STREAM_DEPTH = 1'000'000;
inline constexpr int DEFAULT_PRETRIGGER_PERCENT = 50;

// How many of the depth come before the trigger: the share, but always
// one sample for the trigger itself.
constexpr std::int64_t pretriggerSamples(std::int64_t depth, int percent) {
    const std::int64_t share = depth / 100 * percent + depth % 100 * percent / 100;
    return share < depth ? share : depth - 1;
}

// The input the next capture comes from. An empty name is the port of the
// configuration file, as the program has always started; otherwise a name
// as `zapla capture --input` takes it ("lpt2", "simulator",
// "/dev/parport1", "sigrok:demo:pattern=graycode"). The rate, depth,
// pre-trigger share and channel names are those of an input that streams.
struct InputChoice {
    std::string name;
    // For the menu's input line, raw from the input (escape it).
    std::string description;
    InputOffer offer;
    std::uint64_t rateHz = 0;
    // The depth in samples, or as a time when depthMicroseconds is not 0.
    std::int64_t depthSamples = DEFAULT_STREAM_DEPTH;
    std::int64_t depthMicroseconds = 0;
    int pretriggerPercent = DEFAULT_PRETRIGGER_PERCENT;
    // The names the user gave the channels, empty for the input's own.
    std::vector<std::string> channelNames;

    bool operator==(const InputChoice&) const = default;

    // The depth in samples at the chosen rate.
    std::int64_t depthAtRate() const {
        if (depthMicroseconds == 0 || rateHz == 0) return depthSamples;
        const auto samples = static_cast<std::int64_t>(static_cast<double>(depthMicroseconds) * static_cast<double>(rateHz) / 1e6 + 0.5);
        return samples > 0 ? samples : 1;
    }
};

}  // namespace zap

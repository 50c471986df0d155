#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zap {

// What a feed of samples (a device's, a file's) says before its samples:
// its logic channels in the order of their bits, and the sample rate in Hz
// (0 when it gives none).
struct SampleStreamInfo {
    std::vector<std::string> channelNames;
    std::uint64_t sampleRate = 0;
};

// Takes a feed of samples as it comes: what every source of samples (a
// device, a file reader) hands its samples to. Logic blocks hold whole
// samples of unitSize bytes, little-endian, channel k in bit k.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // Once before the samples, and again when the rate is told later.
    virtual void header(const SampleStreamInfo& info) = 0;
    virtual void logic(const std::uint8_t* bytes, std::size_t length, int unitSize) = 0;
    // The sample that comes next is the trigger.
    virtual void trigger() = 0;
    virtual void end() = 0;
    // Asked between blocks: true ends the feed early.
    virtual bool stopRequested() { return false; }
};

}  // namespace zap

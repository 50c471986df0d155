#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zap {

// What a sigrok data feed (a device's or a file's) says before its samples:
// its logic channels in the order of their bits, and the sample rate in Hz
// (0 when it gives none).
struct SigrokStreamInfo {
    std::vector<std::string> channelNames;
    std::uint64_t sampleRate = 0;
};

// Takes a sigrok data feed as it comes. Logic blocks hold whole samples of
// unitSize bytes, little-endian, channel k in bit k.
class SigrokStreamReceiver {
public:
    virtual ~SigrokStreamReceiver() = default;
    // Once before the samples, and again when the rate is told later.
    virtual void header(const SigrokStreamInfo& info) = 0;
    virtual void logic(const std::uint8_t* bytes, std::size_t length, int unitSize) = 0;
    // The sample that comes next is the trigger.
    virtual void trigger() = 0;
    virtual void end() = 0;
    // Asked between blocks: true ends the feed early.
    virtual bool stopRequested() { return false; }
};

}  // namespace zap

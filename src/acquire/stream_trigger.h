#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "acquire/trigger.h"

namespace zap {

// What a trigger over a stream is set from: the per-channel conditions of
// F1, the channels the input has, the samples the conditions must hold for
// (F2) and a pulse-width trigger in samples at the stream's rate.
struct StreamTriggerSetting {
    TriggerConditions conditions{};
    int channelCount = MAX_CHANNELS;
    std::uint32_t holdSamples = 1;
    PulseSamples pulse{};
};

// Looks for the trigger in a stream of samples given block by block, in
// order: each block's samples are unitSize bytes, little-endian, channel k
// in bit k. It remembers what it needs of the blocks before (the last
// sample, for an edge).
class StreamTriggerMatcher {
public:
    virtual ~StreamTriggerMatcher() = default;
    // The first sample from index `from` of the block at which the trigger
    // fires, or nothing; the samples before `from` are only remembered.
    virtual std::optional<std::size_t> find(const std::uint8_t* bytes, std::size_t samples, int unitSize,
                                            std::size_t from) = 0;
};

// One kind of trigger as a row: its name, what it does, and its matcher.
struct StreamTriggerKind {
    const char* id;
    const char* description;
    std::unique_ptr<StreamTriggerMatcher> (*make)(const StreamTriggerSetting& setting);
};

std::span<const StreamTriggerKind> streamTriggerKinds();
// The kind F1 sets alone: 0, 1, X, R and F on each channel, all at one sample.
const StreamTriggerKind& levelsAndEdgesTrigger();
// The row that takes the setting: levels and edges, held for more than one
// sample, or a pulse width.
const StreamTriggerKind& streamTriggerKindFor(const StreamTriggerSetting& setting);

}  // namespace zap

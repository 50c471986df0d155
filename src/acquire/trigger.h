#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"

namespace zap {

// What one channel must show for the trigger to fire. Rising and Falling
// also need the sample before to show the other level.
enum class TriggerCondition : std::uint8_t { Low, High, DontCare, Rising, Falling };

using TriggerConditions = std::array<TriggerCondition, CHANNEL_COUNT>;

// Channels 0..4 of the menu's pattern and don't-care words and the edge
// masks (bit j for channel j); an edge bit wins over the level words.
constexpr TriggerConditions triggerConditionsFor(std::uint16_t pattern, std::uint16_t dontCare,
                                                 std::uint8_t rising = 0, std::uint8_t falling = 0) {
    TriggerConditions conditions{};
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const auto bit = static_cast<std::uint16_t>(1u << channel);
        conditions[static_cast<std::size_t>(channel)] = (rising & bit) != 0    ? TriggerCondition::Rising
                                                        : (falling & bit) != 0 ? TriggerCondition::Falling
                                                        : (dontCare & bit) != 0 ? TriggerCondition::DontCare
                                                        : (pattern & bit) != 0  ? TriggerCondition::High
                                                                                : TriggerCondition::Low;
    }
    return conditions;
}

constexpr TriggerConditions triggerConditionsOf(const Capture& capture) {
    return triggerConditionsFor(capture.triggerPattern, capture.triggerDontCare, capture.triggerRising,
                                capture.triggerFalling);
}

// The trigger in raw status-register form, so the handler compares the byte
// it read without converting it: channel j is bit j + 3, and channel 4's
// level reads inverted in bit 7. The edge channels' level after the edge is
// in mask and value; their level before it in edgeMask and edgePrevious.
struct TriggerBytes {
    std::uint8_t mask = 0;
    std::uint8_t value = 0;
    std::uint8_t edgeMask = 0;
    std::uint8_t edgePrevious = 0;
    bool operator==(const TriggerBytes&) const = default;
};

constexpr std::uint8_t triggerMaskByteFor(std::uint16_t dontCare) {
    return static_cast<std::uint8_t>(((~dontCare) & 0x1F) << 3);
}
constexpr std::uint8_t triggerValueByteFor(std::uint16_t pattern, std::uint8_t maskByte) {
    return static_cast<std::uint8_t>((static_cast<std::uint8_t>(pattern << 3) ^ 0x80) & maskByte);
}

constexpr TriggerBytes triggerBytesFor(const TriggerConditions& conditions) {
    std::uint16_t pattern = 0;
    std::uint16_t dontCare = 0;
    std::uint16_t edges = 0;
    std::uint16_t levelsBefore = 0;
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const auto bit = static_cast<std::uint16_t>(1u << channel);
        switch (conditions[static_cast<std::size_t>(channel)]) {
            case TriggerCondition::High: pattern |= bit; break;
            case TriggerCondition::DontCare: dontCare |= bit; break;
            case TriggerCondition::Low: break;
            case TriggerCondition::Rising:
                pattern |= bit;
                edges |= bit;
                break;
            case TriggerCondition::Falling:
                edges |= bit;
                levelsBefore |= bit;
                break;
        }
    }
    const std::uint8_t mask = triggerMaskByteFor(dontCare);
    const std::uint8_t edgeMask = triggerMaskByteFor(static_cast<std::uint16_t>(~edges));
    return {mask, triggerValueByteFor(pattern, mask), edgeMask, triggerValueByteFor(levelsBefore, edgeMask)};
}

// Whether the status byte read now, after previous, fires the trigger.
constexpr bool triggerFires(const TriggerBytes& trigger, std::uint8_t previous, std::uint8_t current) {
    return (current & trigger.mask) == trigger.value && (previous & trigger.edgeMask) == trigger.edgePrevious;
}

// What stands for "no sample before" at the start of a capture: a byte after
// which no edge fires (any byte when the trigger has no edge).
constexpr std::uint8_t noPreviousSampleFor(const TriggerBytes& trigger) {
    return static_cast<std::uint8_t>(trigger.edgePrevious ^ trigger.edgeMask);
}

}  // namespace zap

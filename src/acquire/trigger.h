#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"

namespace zap {

// What one channel must show for the trigger to fire.
enum class TriggerCondition : std::uint8_t { Low, High, DontCare };

using TriggerConditions = std::array<TriggerCondition, CHANNEL_COUNT>;

// Channels 0..4 of the menu's pattern and don't-care words.
constexpr TriggerConditions triggerConditionsFor(std::uint16_t pattern, std::uint16_t dontCare) {
    TriggerConditions conditions{};
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const auto bit = static_cast<std::uint16_t>(1u << channel);
        conditions[static_cast<std::size_t>(channel)] = (dontCare & bit) != 0 ? TriggerCondition::DontCare
                                                        : (pattern & bit) != 0 ? TriggerCondition::High
                                                                               : TriggerCondition::Low;
    }
    return conditions;
}

// The trigger in raw status-register form, so the handler compares the byte
// it read without converting it: channel j is bit j + 3, and channel 4's
// level reads inverted in bit 7.
struct TriggerBytes {
    std::uint8_t mask = 0;
    std::uint8_t value = 0;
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
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const auto bit = static_cast<std::uint16_t>(1u << channel);
        switch (conditions[static_cast<std::size_t>(channel)]) {
            case TriggerCondition::High: pattern |= bit; break;
            case TriggerCondition::DontCare: dontCare |= bit; break;
            case TriggerCondition::Low: break;
        }
    }
    const std::uint8_t mask = triggerMaskByteFor(dontCare);
    return {mask, triggerValueByteFor(pattern, mask)};
}

// Whether the status byte read now, after previous, fires the trigger.
constexpr bool triggerFires(const TriggerBytes& trigger, std::uint8_t previous, std::uint8_t current) {
    static_cast<void>(previous);
    return (current & trigger.mask) == trigger.value;
}

}  // namespace zap

#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "model/capture_settings.h"

namespace zap {

// What one channel must show for the trigger to fire. Rising and Falling
// also need the sample before to show the other level.
enum class TriggerCondition : std::uint8_t { Low, High, DontCare, Rising, Falling };

// One condition a channel, channel 0 first; an input looks at the channels it has.
using TriggerConditions = std::array<TriggerCondition, MAX_CHANNELS>;

// The menu's pattern and don't-care words and the edge masks (bit j for
// channel j); an edge bit wins over the level words.
constexpr TriggerConditions triggerConditionsFor(std::uint16_t pattern, std::uint16_t dontCare,
                                                 std::uint16_t rising = 0, std::uint16_t falling = 0) {
    TriggerConditions conditions{};
    for (int channel = 0; channel < MAX_CHANNELS; ++channel) {
        const auto bit = static_cast<std::uint16_t>(1u << channel);
        conditions[static_cast<std::size_t>(channel)] = (rising & bit) != 0    ? TriggerCondition::Rising
                                                        : (falling & bit) != 0 ? TriggerCondition::Falling
                                                        : (dontCare & bit) != 0 ? TriggerCondition::DontCare
                                                        : (pattern & bit) != 0  ? TriggerCondition::High
                                                                                : TriggerCondition::Low;
    }
    return conditions;
}

constexpr TriggerConditions triggerConditionsOf(const CaptureSettings& settings) {
    return triggerConditionsFor(settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                settings.triggerFalling);
}

}  // namespace zap

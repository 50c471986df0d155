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

// The samples F2 asks the conditions to hold for; a figure below 1 (a
// loaded file's) holds for one, as the trigger always has.
constexpr std::uint32_t holdSamplesOf(const CaptureSettings& settings) {
    return settings.triggerHoldClocks > 1 ? static_cast<std::uint32_t>(settings.triggerHoldClocks) : 1u;
}

// How far a trigger that looks at more than one sample has come, from one
// sample to the next: the samples in a row that its conditions have held,
// and the length of the pulse now on the pulse channel (PULSE_START_UNSEEN
// while its level has not been seen to begin).
inline constexpr std::uint32_t PULSE_START_UNSEEN = 0xFFFFFFFF;
inline constexpr std::uint32_t LONGEST_COUNTED_RUN = PULSE_START_UNSEEN - 1;
struct TriggerProgress {
    std::uint32_t held = 0;
    std::uint32_t pulse = PULSE_START_UNSEEN;
    bool operator==(const TriggerProgress&) const = default;
};

// One sample's step of the hold: the level conditions at this sample, and
// whether the edge conditions were met from the sample before. A run
// starts only on a sample where the edges are met and goes on while the
// levels (the edge channels' level after the edge among them) hold; true
// once it is `hold` samples long. For a hold of 1 this is the plain
// trigger: levels and edges at one sample.
constexpr bool conditionsHeld(std::uint32_t& held, bool levels, bool edges, std::uint32_t hold) {
    if (!levels) {
        held = 0;
        return false;
    }
    if (held == 0 && !edges) return false;
    if (held < LONGEST_COUNTED_RUN) ++held;
    return held >= hold;
}

// One sample's step of the pulse channel: whether it shows the pulse's
// level now. Returns the length of a pulse that ended with this sample
// (its start seen), else 0.
constexpr std::uint32_t pulseEndedAt(std::uint32_t& run, bool atLevel) {
    if (atLevel) {
        if (run != PULSE_START_UNSEEN && run < LONGEST_COUNTED_RUN) ++run;
        return 0;
    }
    const std::uint32_t ended = run == PULSE_START_UNSEEN ? 0 : run;
    run = 0;
    return ended;
}

}  // namespace zap

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "acquire/trigger.h"

namespace zap {

// How the parallel port's five inputs sit in its status register: channel
// j is status bit j + 3, and channel 4 (BUSY) reads inverted. Everything
// that knows this layout is here, so the rest of the program sees channel
// k as bit k of a sample word, a 1 meaning the line is high.

// Channels 0-4 of one status byte as a sample word, channel 4 turned back.
constexpr std::uint16_t sampleWordFor(std::uint8_t statusByte) {
    return static_cast<std::uint16_t>(((statusByte >> 3) & 0x1F) ^ 0x10);
}

// The trigger in raw status-register form, so the handler compares the byte
// it read without converting it. The edge channels' level after the edge is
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

// Channels 0-4 of the conditions; the port has no others.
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

// A trigger over more than one sample in raw form: the conditions above
// held for `hold` samples, and with a pulse channel (pulseMask its status
// bit, pulseLevel what that bit reads at the pulse's level) only where a
// pulse of the right width ends.
struct TimedTriggerBytes {
    TriggerBytes conditions;
    std::uint32_t hold = 1;
    std::uint8_t pulseMask = 0;
    std::uint8_t pulseLevel = 0;
    bool pulseLonger = false;
    std::uint32_t pulseWidth = 0;
    bool operator==(const TimedTriggerBytes&) const = default;
};

// Channels 0-4 only; a pulse on another channel never fires.
constexpr TimedTriggerBytes timedTriggerBytesFor(const TriggerConditions& conditions, std::uint32_t hold,
                                                 const PulseSamples& pulse) {
    TimedTriggerBytes trigger{triggerBytesFor(conditions), hold < 1 ? 1u : hold, 0, 0, pulse.longer, pulse.width};
    if (pulse.used()) {
        if (pulse.channel < CHANNEL_COUNT) {
            trigger.pulseMask = triggerMaskByteFor(static_cast<std::uint16_t>(~(1u << pulse.channel)));
            trigger.pulseLevel =
                triggerValueByteFor(static_cast<std::uint16_t>(pulse.low ? 0u : 1u << pulse.channel), trigger.pulseMask);
        } else {
            // No line of the port: the levels can never be met.
            trigger.conditions.mask = 0;
            trigger.conditions.value = 1;
        }
    }
    return trigger;
}

// Whether the trigger needs more than the sample and the one before it.
constexpr bool isTimed(const TimedTriggerBytes& trigger) { return trigger.hold > 1 || trigger.pulseMask != 0; }

// The handler's test of one status byte after previous, carrying the
// progress from sample to sample.
constexpr bool timedTriggerFires(const TimedTriggerBytes& trigger, TriggerProgress& progress, std::uint8_t previous,
                                 std::uint8_t current) {
    const TriggerBytes& c = trigger.conditions;
    const bool held = conditionsHeld(progress.held, (current & c.mask) == c.value,
                                     (previous & c.edgeMask) == c.edgePrevious, trigger.hold);
    if (trigger.pulseMask == 0) return held;
    const std::uint32_t ended = pulseEndedAt(progress.pulse, (current & trigger.pulseMask) == trigger.pulseLevel);
    return held && ended != 0 && (trigger.pulseLonger ? ended > trigger.pulseWidth : ended < trigger.pulseWidth);
}

// What stands for "no sample before" at the start of a capture: a byte after
// which no edge fires (any byte when the trigger has no edge).
constexpr std::uint8_t noPreviousSampleFor(const TriggerBytes& trigger) {
    return static_cast<std::uint8_t>(trigger.edgePrevious ^ trigger.edgeMask);
}

// The line behind each channel, for the formats that can say so.
struct StatusRegisterLine {
    const char* name;
    int statusBit;
    int connectorPin;
    const char* signal;
};

inline constexpr std::array<StatusRegisterLine, CHANNEL_COUNT> STATUS_LINES = {{
    {"ch0", 3, 15, "ERROR"},
    {"ch1", 4, 13, "SELECT"},
    {"ch2", 5, 12, "PAPER END"},
    {"ch3", 6, 10, "ACK"},
    {"ch4", 7, 11, "BUSY"},
}};

// "status bit 3, connector pin 15 (ERROR)" for each channel: what a
// capture of the port says of its lines.
std::vector<std::string> statusLineNotes();

// A capture of the port's shape: 8192 words (5 channels), the timer's
// time base at this clock, the lines' notes.
Capture statusLinesCapture(std::span<const std::uint16_t> words, float clockRate, int clockCode, int bytesPerSample = 1);

}  // namespace zap

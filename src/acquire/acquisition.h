#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "acquire/acquisition_engine.h"
#include "acquire/ring_unrolling.h"
#include "acquire/status_lines.h"
#include "acquire/trigger.h"
#include "model/capture.h"
#include "model/input_choice.h"
#include "platform/console/key_bindings.h"

namespace zap {

// Timer count multipliers by clock code 0..7; codes without one use 1.
inline constexpr std::array<std::uint16_t, 8> COUNT_MULTIPLIERS = {1, 1, 1, 16, 8, 4, 2, 1};
inline constexpr std::uint32_t LARGEST_TIMER_COUNT = 65536;

constexpr std::uint16_t countMultiplier(int clockCode) {
    return clockCode >= 0 && clockCode < static_cast<int>(COUNT_MULTIPLIERS.size())
               ? COUNT_MULTIPLIERS[static_cast<std::size_t>(clockCode)]
               : 1;
}

// timerDivisor x multiplier; above LARGEST_TIMER_COUNT it does not fit the
// timer, and 65536 itself is programmed as 0.
constexpr std::uint32_t timerCountFor(std::uint16_t timerDivisor, int clockCode) {
    return static_cast<std::uint32_t>(timerDivisor) * countMultiplier(clockCode);
}

// While it waits: ? shows these and the run goes on; any other key stops
// it, and what came is kept.
enum class AcquisitionKey { Help, Stop };
inline constexpr std::array<KeyBinding<AcquisitionKey>, 2> ACQUISITION_KEYS{{
    {KeyMatch::Character, '?', AcquisitionKey::Help, "these keys (the acquisition goes on meanwhile)"},
    {KeyMatch::Any, 0, AcquisitionKey::Stop, "stops the acquisition: what came is kept"},
}};

inline constexpr std::size_t ACQUISITION_STATUS_SIZE = 48;
// The line under the heading while a run waits: "WAITING FOR TRIGGER ...",
// then "TRIGGERED - ... OF 4096 SAMPLES". Returns the buffer.
char* acquisitionStatusText(const AcquisitionProgress& progress, std::span<char, ACQUISITION_STATUS_SIZE> buffer);

// F4: capture with this trigger (these level words, the edges of the
// state's settings) at this clock code, at the state's timer count, into
// the state's capture.
void runAcquisition(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode);

// F4 on an input that streams (a libsigrok device): the state's trigger
// over the stream at the choice's rate, depth and pre-trigger share, into
// the state's capture. A run that captured nothing keeps the capture there
// was and says why.
void runStreamAcquisition(const InputChoice& input);

// The menu's F3 line for an input that streams: "1 MHz  depth 1000000  pretrigger 50%".
std::string streamClockText(const InputChoice& input);

}  // namespace zap

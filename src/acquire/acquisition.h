#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "acquire/acquisition_engine.h"
#include "acquire/trigger.h"
#include "model/capture.h"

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

// Channels 0-4 of one status byte as a sample word, channel 4 turned back.
constexpr std::uint16_t sampleWordFor(std::uint8_t statusByte) {
    return static_cast<std::uint16_t>(((statusByte >> 3) & 0x1F) ^ 0x10);
}

// The lowest valid index once the ring is unrolled: 1 when it wrapped,
// else 8191 - ringIndex.
constexpr std::int16_t firstIndexAfterCapture(std::uint16_t ringIndex, bool wrapped) {
    return wrapped ? 1 : static_cast<std::int16_t>(0x1FFF - (ringIndex & 0x1FFF));
}
inline constexpr std::int16_t LAST_INDEX_AFTER_CAPTURE = 0x1FFE;

// Ring position i goes to entry (i + 8191 - ringIndex) mod 8192, so the
// newest byte lands at 8190.
void unrollRing(std::span<const std::uint8_t, RING_SIZE> ring, std::uint16_t ringIndex,
                std::span<std::uint16_t, RING_SIZE> samples);

inline constexpr std::size_t ACQUISITION_STATUS_SIZE = 48;
// The line under the heading while a run waits: "WAITING FOR TRIGGER ...",
// then "TRIGGERED - ... OF 4096 SAMPLES". Returns the buffer.
char* acquisitionStatusText(const AcquisitionProgress& progress, std::span<char, ACQUISITION_STATUS_SIZE> buffer);

// F4: capture with this trigger (these level words, the edges of the
// state's trigger) at this clock code, at the state's timer count, into the
// state's capture.
void runAcquisition(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode);

}  // namespace zap

#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "model/capture.h"

namespace zap {

// What the sampling handler shares with the foreground. The contract: clear
// capturing before the handler goes in (whatever the last run left), set
// every field, then capturing last; poll only capturing; read the ring once
// the handler is removed. Atomics make that sound under the C++ memory model.
struct SamplerState {
    std::array<std::atomic<std::uint8_t>, RING_SIZE> ring{};
    std::atomic<std::uint16_t> ringIndex{0};
    std::atomic<std::uint8_t> ringWrapped{0};
    std::atomic<std::uint8_t> capturing{0};
    std::atomic<std::uint8_t> triggered{0};
    std::atomic<std::uint8_t> triggerMaskByte{0};
    std::atomic<std::uint8_t> triggerValueByte{0};
    std::atomic<std::uint8_t> triggerEdgeMaskByte{0};
    std::atomic<std::uint8_t> triggerEdgePreviousByte{0};
    // 1 where the delivery that stored the ring byte came late; the timer's
    // late count at the last store tells the next one whether it did.
    std::array<std::atomic<std::uint8_t>, RING_SIZE> lateRing{};
    std::atomic<std::uint32_t> lateCountSeen{0};
    std::atomic<std::uint16_t> postTriggerCount{0};
};

SamplerState& samplerState();

// Back to the all-zero record of process start; for tests only.
void resetSamplerStateForTests();

}  // namespace zap

#include "acquire/sampling_handler.h"

#include "acquire/sampler_state.h"
#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"

namespace zap {

void samplingHandler() {
    SamplerState& s = samplerState();
    const std::uint8_t byte = readStatusPort(analyzerState().portAddress.load(std::memory_order_relaxed));
    // Acquire pairs with the foreground's store of capturing, made after
    // every other field was set.
    if (s.capturing.load(std::memory_order_acquire) != 0) {
        std::uint16_t index = s.ringIndex.load(std::memory_order_relaxed);
        const std::uint8_t previous = s.ring[(index - 1u) & (RING_SIZE - 1)].load(std::memory_order_relaxed);
        s.ring[index & (RING_SIZE - 1)].store(byte, std::memory_order_relaxed);
        const std::uint32_t late = lateTimerDeliveries();
        s.lateRing[index & (RING_SIZE - 1)].store(late != s.lateCountSeen.load(std::memory_order_relaxed) ? 1 : 0,
                                                 std::memory_order_relaxed);
        s.lateCountSeen.store(late, std::memory_order_relaxed);
        ++index;
        if (index == RING_SIZE) {
            s.ringWrapped.store(1, std::memory_order_relaxed);
            index = 0;
        }
        s.ringIndex.store(index, std::memory_order_relaxed);
        if (s.triggered.load(std::memory_order_relaxed) != 0) {
            const auto left = static_cast<std::uint16_t>(s.postTriggerCount.load(std::memory_order_relaxed) - 1);
            s.postTriggerCount.store(left, std::memory_order_relaxed);
            if (left == 0) s.capturing.store(0, std::memory_order_release);
        } else if (triggerFires({s.triggerMaskByte.load(std::memory_order_relaxed),
                                 s.triggerValueByte.load(std::memory_order_relaxed),
                                 s.triggerEdgeMaskByte.load(std::memory_order_relaxed),
                                 s.triggerEdgePreviousByte.load(std::memory_order_relaxed)},
                                previous, byte)) {
            s.triggered.store(1, std::memory_order_relaxed);
        }
    }
    endOfInterrupt();
}

}  // namespace zap

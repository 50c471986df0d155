/*
 * Reorders the sampler's ring into time order, converting each status byte to a sample word.
 */
#include "acquire/ring_unrolling.h"

#include "acquire/status_lines.h"

namespace zap {

void unrollRing(std::span<const std::uint8_t, RING_SIZE> ring, std::uint16_t ringIndex,
                std::span<std::uint16_t, RING_SIZE> samples) {
    // With ringIndex 5, start is 8186, so newest byte 4 lands at 8190.
    const int start = 0x1FFF - (ringIndex & 0x1FFF);
    for (int i = 0; i < RING_SIZE; ++i) {
        samples[static_cast<std::size_t>((i + start) & 0x1FFF)] = sampleWordFor(ring[static_cast<std::size_t>(i)]);
    }
}

}  // namespace zap

#pragma once

#include <cstdint>
#include <span>

#include "model/capture.h"

namespace zap {

// How the sampler's ring of raw status bytes becomes the capture's 8192
// sample words, the newest at 8190.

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

}  // namespace zap

#pragma once

#include <cstdint>

#include "model/capture.h"

namespace zap {

// Whether two captures differ on these channels (bit k for channel k) at
// the same places from their triggers, over the valid samples both have
// there; captures without a shared place do not differ.
bool capturesDiffer(const Capture& a, const Capture& b, std::uint16_t channels);

}  // namespace zap

#pragma once

#include <atomic>
#include <cstdint>

#include "model/capture.h"

namespace zap {

// The program's one record: the input and timer count from the
// configuration, and the capture the screens show and edit. The sampling
// handler reads portAddress, hence the atomic.
struct AnalyzerState {
    std::atomic<std::uint16_t> portAddress{0};
    std::uint16_t timerDivisor = 0;
    Capture capture;
};

AnalyzerState& analyzerState();

// Back to the all-zero record of process start; for tests only.
void resetAnalyzerStateForTests();

}  // namespace zap

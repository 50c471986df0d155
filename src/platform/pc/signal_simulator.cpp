#include "platform/pc/signal_simulator.h"

#include <atomic>

#include "platform/pc/pc.h"

namespace zap {

namespace {
constexpr std::int64_t NOT_STARTED = INT64_MIN;
std::atomic<std::int64_t> simulatorStart{NOT_STARTED};
}  // namespace

std::int64_t simulatorElapsedNanoseconds() {
    const std::int64_t now = monotonicNanoseconds();
    std::int64_t start = simulatorStart.load(std::memory_order_relaxed);
    // The first reader starts the clock; a reader that loses the race gets
    // the winner's start back from the exchange.
    if (start == NOT_STARTED && simulatorStart.compare_exchange_strong(start, now, std::memory_order_relaxed)) {
        start = now;
    }
    return now - start;
}

void setSimulatorStartForTests(std::int64_t monotonicNs) { simulatorStart.store(monotonicNs, std::memory_order_relaxed); }

}  // namespace zap

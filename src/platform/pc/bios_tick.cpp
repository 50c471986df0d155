#include "platform/pc/bios_tick.h"

#include <atomic>
#include <cstdint>

#include "platform/pc/pc.h"

namespace zap {

namespace {
// Counted from process start, so it is already "less its value at start".
std::atomic<std::uint32_t> ticks{0};
}  // namespace

void biosTickHandler() {
    ticks.fetch_add(1, std::memory_order_relaxed);
    endOfInterrupt();
}

std::uint32_t readTickCount() { return ticks.load(std::memory_order_acquire); }

}  // namespace zap

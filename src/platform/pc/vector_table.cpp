#include "platform/pc/vector_table.h"

#include <atomic>

#include "platform/pc/bios_tick.h"
#include "platform/pc/interrupt_controller.h"

namespace zap {

namespace {

// As at power-on: the BIOS tick on 08h, nothing elsewhere.
constinit std::atomic<InterruptHandler> vectors[VECTOR_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &biosTickHandler,
};

bool isVector(int vector) { return vector >= 0 && vector < VECTOR_COUNT; }

}  // namespace

InterruptHandler vectorHandler(int vector) {
    return isVector(vector) ? vectors[vector].load(std::memory_order_acquire) : nullptr;
}

InterruptHandler getVector(int vector) { return vectorHandler(vector); }

void setVector(int vector, InterruptHandler handler) {
    if (!isVector(vector)) return;
    // Every invocation runs with interrupts disabled, so once we hold that
    // state no invocation of the old handler is running or can start.
    const InterruptsDisabled disabled;
    vectors[vector].store(handler, std::memory_order_release);
}

}  // namespace zap

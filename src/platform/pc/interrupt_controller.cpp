/*
 * Runs interrupt handlers one at a time under a process-wide lock. A timer interrupt also stays in
 * service after its handler returns until endOfInterrupt is called, and further ones are refused
 * meanwhile.
 */
#include "platform/pc/interrupt_controller.h"

#include <atomic>

#include "platform/pc/pc.h"
#include "platform/pc/vector_table.h"

namespace zap {

namespace {

std::mutex interruptLock;
thread_local bool interruptsDisabledHere = false;
// The controller's in-service bit of the timer line.
std::atomic<bool> timerInService{false};

void invoke(int vector) {
    const InterruptHandler handler = vectorHandler(vector);
    if (handler != nullptr) handler();
}

}  // namespace

// Only the outermost object on a thread takes the lock, because locking a std::mutex twice on one
// thread is undefined.
InterruptsDisabled::InterruptsDisabled() : owner_(!interruptsDisabledHere) {
    if (owner_) {
        interruptLock.lock();
        interruptsDisabledHere = true;
    }
}

InterruptsDisabled::~InterruptsDisabled() {
    if (owner_) {
        interruptsDisabledHere = false;
        interruptLock.unlock();
    }
}

bool deliverTimerInterrupt() {
    const InterruptsDisabled disabled;
    if (timerInService.load(std::memory_order_acquire)) return false;
    // Without a handler nobody would end the interrupt, so it counts as delivered without being
    // put in service.
    if (vectorHandler(TIMER_VECTOR) == nullptr) return true;
    // Set before the handler runs, since the handler may end the interrupt itself; set afterwards,
    // the flag would stick.
    timerInService.store(true, std::memory_order_relaxed);
    invoke(TIMER_VECTOR);
    return true;
}

bool timerInterruptInService() { return timerInService.load(std::memory_order_acquire); }

void endOfInterrupt() { timerInService.store(false, std::memory_order_release); }

void raiseInterrupt(int vector) {
    const InterruptsDisabled disabled;
    invoke(vector);
}

}  // namespace zap

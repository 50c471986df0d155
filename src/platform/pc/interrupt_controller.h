#pragma once

#include <mutex>

namespace zap {

// "Interrupts disabled": held while any handler runs, and by the foreground
// while it changes what handlers see. Nested use on the thread that already
// holds it (a handler calling setVector or raiseInterrupt) is allowed.
class InterruptsDisabled {
public:
    InterruptsDisabled();
    ~InterruptsDisabled();
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    bool owner_;
};

// The timer's request: runs the 08h handler unless the previous timer
// interrupt is still in service; returns whether it was delivered.
bool deliverTimerInterrupt();
bool timerInterruptInService();

}  // namespace zap

#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/pc.h"

namespace zap {

// Installs a handler on a vector, and optionally programs the timer, for
// the life of the object: however the scope is left, the timer goes back to
// the tick rate and the vector to the handler it had.
class ScopedHandler {
public:
    ScopedHandler(int vector, InterruptHandler handler, std::optional<std::uint16_t> timerCount = std::nullopt)
        : vector_(vector), saved_(getVector(vector)), timerProgrammed_(timerCount.has_value()) {
        setVector(vector, handler);
        if (timerCount) setTimerCount(*timerCount);
    }
    ~ScopedHandler() { release(); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

    // Puts both back now; the destructor then does nothing.
    void release() {
        if (released_) return;
        released_ = true;
        if (timerProgrammed_) restoreTickRate();
        setVector(vector_, saved_);
    }

private:
    int vector_;
    InterruptHandler saved_;
    bool timerProgrammed_;
    bool released_ = false;
};

}  // namespace zap

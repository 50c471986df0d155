#include <cstdlib>
#include <mutex>

#include "platform/pc/interval_timer.h"
#include "platform/pc/pc.h"
#include "platform/pc/status_port.h"

namespace zap {

void startPc() {
    static std::once_flag registered;
    // Every way out through exit() stops the thread and releases the ports.
    std::call_once(registered, [] { std::atexit(stopPc); });
    startIntervalTimer();
}

void stopPc() {
    stopIntervalTimer();
    releaseStatusPorts();
}

}  // namespace zap

#include "platform/console/terminating_signals.h"

#include <csignal>

namespace zap {

namespace {

constexpr int STANDARD_TERMINATING_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

std::vector<int> listSignals() {
    std::vector<int> signals(std::begin(STANDARD_TERMINATING_SIGNALS), std::end(STANDARD_TERMINATING_SIGNALS));
    // SIGRTMIN is not a constant: the C library keeps the first few for itself.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

}  // namespace

const std::vector<int>& terminatingSignals() {
    static const std::vector<int> signals = listSignals();
    return signals;
}

}  // namespace zap

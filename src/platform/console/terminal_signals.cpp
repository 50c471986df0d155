#include "platform/console/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/console/terminal_restore.h"

namespace zap {

namespace {

std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
std::atomic<bool> resizeRequested{false};
std::atomic<bool> repaintRequested{false};

void wakeDriver() noexcept {
    const int fd = wakeWrite.load();
    if (fd < 0) return;
    const char byte = 1;
    // A full pipe already says "look".
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
}

void onWindowChange(int) {
    const int savedErrno = errno;
    resizeRequested.store(true);
    wakeDriver();
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    resumeRawMode();
    repaintRequested.store(true);
    wakeDriver();
    errno = savedErrno;
}

void installHandler(int signal, void (*handler)(int));

void onStop(int) {
    const int savedErrno = errno;
    suspendTerminal();
    // Stop for real with the default action, then take the handler back.
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    // Here after SIGCONT, or at once when the kernel will not stop an
    // orphaned process group: either way the terminal is ours again.
    installHandler(SIGTSTP, onStop);
    resumeRawMode();
    repaintRequested.store(true);
    wakeDriver();
    errno = savedErrno;
}

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Other code's reads and writes carry on; the driver's poll() is woken
    // through the pipe.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installTerminalSignalHandlers() {
    if (wakeRead.load() >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeRead.store(fds[0]);
    wakeWrite.store(fds[1]);
    installHandler(SIGWINCH, onWindowChange);
    installHandler(SIGCONT, onContinue);
    struct sigaction old {};
    if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) installHandler(SIGTSTP, onStop);
}

int terminalWakeFd() { return wakeRead.load(); }

TerminalRequests takeTerminalRequests() {
    const int fd = wakeRead.load();
    if (fd >= 0) {
        char buffer[64];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    }
    TerminalRequests requests;
    requests.resized = resizeRequested.exchange(false);
    requests.repaint = repaintRequested.exchange(false);
    return requests;
}

void suspendProgram() { ::raise(SIGTSTP); }

}  // namespace zap

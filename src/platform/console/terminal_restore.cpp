#include "platform/console/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/console/terminating_signals.h"

namespace zap {

namespace {

termios savedModes{};
termios rawModes{};
int terminalIn = -1;
int terminalOut = -1;
std::atomic<bool> modesSaved{false};
// The terminal is in raw mode now.
std::atomic<bool> rawActive{false};
// The program still owns the terminal (raw mode comes back after a stop).
std::atomic<bool> rawWanted{false};

static_assert(std::atomic<bool>::is_always_lock_free, "flags are read in signal handlers");

// Mouse reports off too, whether or not a screen turned them on: a terminal
// left reporting would type them into the shell.
constexpr char MOUSE_OFF[] = "\033[?1006l\033[?1002l\033[?1000l";
constexpr char MOUSE_ON[] = "\033[?1000h\033[?1002h\033[?1006h";
constexpr char RESET_SEQUENCE[] = "\033[0m\033[?25h\033[?1l\033>\033[?1006l\033[?1002l\033[?1000l";
// The screen waiting now takes the mouse: after a stop it is turned on again.
std::atomic<bool> mouseWanted{false};

void writeAll(int fd, const char* bytes, std::size_t length) noexcept {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void leaveRawMode() noexcept {
    if (!rawActive.exchange(false)) return;
    const int savedErrno = errno;
    writeAll(terminalOut, RESET_SEQUENCE, sizeof RESET_SEQUENCE - 1);
    // Keys typed but not read are the program's, not the shell's.
    ::tcsetattr(terminalIn, TCSAFLUSH, &savedModes);
    errno = savedErrno;
}

bool applyRawMode() noexcept {
    if (!modesSaved.load()) return false;
    if (::tcsetattr(terminalIn, TCSADRAIN, &rawModes) != 0) return false;
    rawActive.store(true);
    if (mouseWanted.load()) writeAll(terminalOut, MOUSE_ON, sizeof MOUSE_ON - 1);
    return true;
}

void onFatalSignal(int signal) {
    restoreTerminal();
    // The handler was reset to the default on entry: once this returns the
    // signal ends the process with its usual status.
    ::raise(signal);
}

std::terminate_handler previousTerminate = nullptr;

void onTerminate() {
    restoreTerminal();
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

}  // namespace

bool enterRawMode(int inFd, int outFd) {
    if (!modesSaved.load()) {
        if (::tcgetattr(inFd, &savedModes) != 0) return false;
        terminalIn = inFd;
        terminalOut = outFd;
        rawModes = savedModes;
        rawModes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        rawModes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        rawModes.c_cflag |= CS8;
        rawModes.c_cc[VMIN] = 1;
        rawModes.c_cc[VTIME] = 0;
        modesSaved.store(true);
    }
    rawWanted.store(true);
    return applyRawMode();
}

void resumeRawMode() noexcept {
    if (rawWanted.load()) applyRawMode();
}

void setMouseReporting(bool on) noexcept {
    mouseWanted.store(on);
    if (!rawActive.load()) return;
    if (on) writeAll(terminalOut, MOUSE_ON, sizeof MOUSE_ON - 1);
    else writeAll(terminalOut, MOUSE_OFF, sizeof MOUSE_OFF - 1);
}

void restoreTerminal() noexcept {
    rawWanted.store(false);
    leaveRawMode();
}

void suspendTerminal() noexcept { leaveRawMode(); }

void installTerminalRestorers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restoreTerminal);
    previousTerminate = std::set_terminate(onTerminate);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // sa_flags is an int and SA_RESETHAND its sign bit.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (int signal : terminatingSignals()) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace zap

// Every signal whose default action ends the process, found by trying each
// on a child of our own rather than taken from the program's list, sent to
// the analyzer on a terminal of its own in the timing view (raw modes,
// cursor hidden): it must end with that signal, the terminal as it was.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace zap::testing {
namespace {

void noCoreFiles() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

// What the signal's default action does to a process: true when it ends it.
bool endsTheProcessByDefault(int signal) {
    const pid_t child = ::fork();
    if (child == 0) {
        noCoreFiles();
        ::signal(signal, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
        ::raise(signal);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

std::vector<int> terminatingSignalsFoundByTrying() {
    std::vector<int> found;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction current {};
        // KILL cannot be caught; what sigaction refuses is the C library's own.
        if (signal == SIGKILL || ::sigaction(signal, nullptr, &current) != 0) continue;
        if (endsTheProcessByDefault(signal)) found.push_back(signal);
    }
    return found;
}

std::string signalName(int signal) {
    if (signal >= SIGRTMIN) return "RTMIN_" + std::to_string(signal - SIGRTMIN);
    const char* name = ::sigabbrev_np(signal);
    return name != nullptr ? name : std::to_string(signal);
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

constexpr const char* HIDE_CURSOR = "\033[?25l";
constexpr const char* SHOW_CURSOR = "\033[?25h";

bool cursorHiddenAtEnd(const std::string& output) {
    const std::size_t hide = output.rfind(HIDE_CURSOR);
    const std::size_t show = output.rfind(SHOW_CURSOR);
    return hide != std::string::npos && (show == std::string::npos || show < hide);
}

// zapla on a pseudo-terminal it has as controlling terminal, in a folder of
// its own, without core files.
class ProgramOnPty {
public:
    ProgramOnPty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        ::tcgetattr(master_, &before_);
        const std::string slave = ::ptsname(master_);
        const std::string program = zaplaPath().string();
        const std::string folder = dir_.path().string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            if (fd < 0) ::_exit(120);
            ::ioctl(fd, TIOCSCTTY, 0);
            winsize size{};
            size.ws_col = 80;
            size.ws_row = 25;
            ::ioctl(fd, TIOCSWINSZ, &size);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::close(master_);
            if (::chdir(folder.c_str()) != 0) ::_exit(122);
            noCoreFiles();
            ::setenv("TERM", "xterm", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
    }
    ~ProgramOnPty() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    ProgramOnPty(const ProgramOnPty&) = delete;
    ProgramOnPty& operator=(const ProgramOnPty&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    const termios& modesBefore() const { return before_; }
    termios modesNow() const {
        termios now{};
        ::tcgetattr(master_, &now);
        return now;
    }

    void type(const std::string& bytes) { [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size()); }

    // Reads what the program writes until the condition holds on all of it.
    template <typename Condition>
    bool readUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition(output_)) return true;
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return condition(output_);
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }
    // Reads until nothing more comes for a while.
    void readUntilQuiet() {
        for (;;) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 300) <= 0) return;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The wait status once the program has ended; nothing if not in time.
    std::optional<int> waitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                readUntilQuiet();
                return status;
            }
            readUntilQuiet();
        }
        return std::nullopt;
    }

private:
    TempDir dir_;
    int master_ = -1;
    pid_t pid_ = -1;
    termios before_{};
    std::string output_;
};

class TerminatingSignalE2ETest : public ::testing::TestWithParam<int> {};

TEST_P(TerminatingSignalE2ETest, RestoresTheTerminalAndEndsWithTheSignal) {
    const int signal = GetParam();
    ProgramOnPty program;
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.readUntil([](const std::string& out) { return out.find("PRESS ANY KEY") != std::string::npos; }))
        << program.output();
    program.type("\r");
    ASSERT_TRUE(program.readUntil([](const std::string& out) { return out.find("F10 - exit") != std::string::npos; }));
    const std::size_t menuShown = program.output().size();
    program.type("\033[17~");  // F6: the timing view, drawn with the cursor hidden
    ASSERT_TRUE(program.readUntil([&](const std::string& out) { return out.find(HIDE_CURSOR, menuShown) != std::string::npos; }));
    program.readUntilQuiet();
    ASSERT_TRUE(cursorHiddenAtEnd(program.output())) << "the timing view shows the cursor: nothing to restore";
    ASSERT_FALSE(sameModes(program.modesNow(), program.modesBefore())) << "the terminal is not in raw mode";

    ASSERT_EQ(::kill(program.pid(), signal), 0);
    if (signal == SIGXFSZ) {
        // Ignored, so that a write over the file-size limit is a write error.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        ASSERT_EQ(::waitpid(program.pid(), &status, WNOHANG), 0) << "SIGXFSZ ended the program";
        ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    }
    const std::optional<int> status = program.waitForEnd();
    ASSERT_TRUE(status.has_value()) << "still running after " << signalName(signal);
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exited with " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), signal == SIGXFSZ ? SIGTERM : signal) << ::strsignal(WTERMSIG(*status));
    EXPECT_TRUE(sameModes(program.modesNow(), program.modesBefore())) << "terminal modes not restored";
    EXPECT_FALSE(cursorHiddenAtEnd(program.output())) << "cursor left hidden";
}

INSTANTIATE_TEST_SUITE_P(EveryTerminatingSignal, TerminatingSignalE2ETest,
                         ::testing::ValuesIn(terminatingSignalsFoundByTrying()),
                         [](const auto& test) { return signalName(test.param); });

}  // namespace
}  // namespace zap::testing

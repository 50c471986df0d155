/*
 * Checks what the program leaves behind when it is ended or stopped, when its terminal disappears,
 * and when it is run without one. The signal and suspend tests work in tmux and compare stty
 * output from before and after. The hang-up tests need to close the terminal themselves, so they
 * fork the program onto a pseudo-terminal and judge the raw wait status. The command line tests
 * look at exit status and output alone.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

// The status is the shell's form, 128 plus the signal number, for example 129 for SIGHUP, which is
// 1.
struct SignalCase {
    int signal;
    int status;
};

class TerminalRestoreE2ETest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminalRestoreE2ETest, SignalEndsWithItsStatusAndTheTerminalAsItWas) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForText("PRESS ANY KEY")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    const pid_t pid = session.programPid();
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    EXPECT_EQ(session.waitForProgramStatus(), GetParam().status) << session.capture();
    EXPECT_EQ(session.readFile("stty-after"), session.readFile("stty-before"));
    EXPECT_EQ(session.format("#{cursor_flag}"), "1") << "cursor visible";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalRestoreE2ETest,
                         ::testing::Values(SignalCase{SIGTERM, 143}, SignalCase{SIGHUP, 129}, SignalCase{SIGINT, 130}),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param.signal)); });

TEST(SuspendE2ETest, CtrlZStopsWithTheTerminalRestoredAndFgRedraws) {
    ZAP_REQUIRE_TMUX();
    // An interactive bash has the job control that Ctrl-Z and fg need, and skipping its start-up
    // files keeps a user's settings out of the test.
    TmuxSession session("bash --norc --noprofile -i");
    ASSERT_TRUE(session.started());
    session.typeText("stty -g > stty-before; " + zaplaPath().string() + "\n");
    ASSERT_TRUE(session.waitForText("PRESS ANY KEY")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();

    session.sendKeys({"C-z"});
    ASSERT_TRUE(session.waitForText("Stopped")) << session.capture();
    // Both commands go in one line, so stty has finished before fg brings the program back. Once
    // Stopped has gone from the screen, the file can be read without a wait of its own.
    session.typeText("stty -g > stty-stopped; fg\n");
    ASSERT_TRUE(session.waitForTextGone("Stopped")) << "the screen is drawn again whole\n" << session.capture();
    EXPECT_EQ(session.readFile("stty-stopped"), session.readFile("stty-before"));
    EXPECT_EQ(session.row(2), std::string(24, ' ') + "ZAP LOGIC ANALYZER Rev 1.0");
    EXPECT_EQ(session.row(18), std::string(24, ' ') + "F10 - exit");

    // Raw mode is back: F9 is a key, not characters for the shell.
    session.sendKeys({"F9"});
    ASSERT_TRUE(session.waitForText("F10 on the main menu quits")) << session.capture();
}

// The program on a pseudo-terminal of our own, so the test can take the
// terminal away from under it.
struct PtyProgram {
    // -1 stands for no open master and no child to wait for; the destructor and
    // closeTerminalAndWait rely on it.
    int master = -1;
    pid_t pid = -1;

    // With controlling set the terminal becomes the program's controlling
    // terminal, so closing it sends SIGHUP; without, reads just fail.
    explicit PtyProgram(bool controlling) {
        // O_NOCTTY keeps the new terminal from becoming the test's own controlling terminal. The
        // other side can be opened only after grantpt and unlockpt. On a failure pid stays -1,
        // which closeTerminalAndWait reports as -1.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        const std::string slave = ::ptsname(master);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid = ::fork();
        // The child closes its copy of the master further down: as long as it held one, the
        // parent's close would not hang the terminal up.
        if (pid == 0) {
            // A process can take a controlling terminal only as a session leader that has none
            // yet, so setsid must come before the TIOCSCTTY request.
            if (controlling) ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
            // _exit leaves without running the exit handlers or flushing the stdio buffers that
            // fork copied from the test.
            if (fd < 0) ::_exit(120);
            if (controlling) ::ioctl(fd, TIOCSCTTY, 0);
            ::ioctl(fd, TIOCSWINSZ, &size);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::close(master);
            const std::string program = zaplaPath().string();
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
    }
    ~PtyProgram() {
        if (master >= 0) ::close(master);
        // waitpid gives 0 while the child is still running; then it is killed and waited for, so
        // that no process outlives the test.
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Collects the output, because a text may arrive split over several reads. Polling in steps of
    // 100 ms lets the ten-second deadline be noticed when nothing is written.
    bool waitForOutput(const std::string& text) {
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[1024];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // On Linux, reading the master fails once the other side is closed everywhere, so the
            // wait ends early if the program has gone.
            if (n <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(n));
            if (seen.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // The wait status once the program has ended, -1 if it has not in time.
    int waitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // waitpid has no timeout, so it is asked without blocking, every 20 ms. After it has
            // succeeded the pid may be given to another process, so it is forgotten and the
            // destructor will not signal it.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // pid is kept here, which leaves the killing to the destructor.
        return -1;
    }
    // Closes the terminal's master side once the program is up; its status.
    int closeTerminalAndWait() {
        // The notice shows that the program is up and using the terminal, so the close does not
        // hit it while it is still starting.
        if (pid <= 0 || !waitForOutput("PRESS ANY KEY")) return -1;
        ::close(master);
        // Keeps the destructor from closing the number a second time, when it could belong to
        // another file.
        master = -1;
        return waitForEnd();
    }
};

TEST(TerminalGoneE2ETest, EndOfInputEndsTheProgramCleanly) {
    PtyProgram program(false);
    // With no controlling terminal there is no SIGHUP; the program can learn of the loss only from
    // its reads and writes.
    const int status = program.closeTerminalAndWait();
    ASSERT_NE(status, -1) << "still running on a dead terminal";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalGoneE2ETest, HangUpEndsTheProgramWithSighup) {
    PtyProgram program(true);
    const int status = program.closeTerminalAndWait();
    ASSERT_NE(status, -1) << "still running on a dead terminal";
    // The program must die of the signal itself. This is the raw wait status, so SIGHUP is looked
    // for directly and not as a shell's 129.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(CommandLineE2ETest, AnswersWithoutATerminal) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;
    };
    // In the last case ESC and BEL go in as raw bytes and must come back spelled out as backslash,
    // x and two hex digits, so that they cannot act on a terminal.
    const Case cases[] = {
        {{}, 1, "zapla: needs a terminal"},
        {{"--help"}, 0, "usage: zapla"},
        {{"--version"}, 0, "zapla "},
        {{"--bogus"}, 2, "unknown argument"},
        {{"--\x1b]0;title\x07"}, 2, "unknown argument '--\\x1b]0;title\\x07'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{zaplaPath().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult result = runCommand(args);
        EXPECT_EQ(result.status, c.status) << args.back();
        EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    }
}

TEST(CommandLineE2ETest, AnswerThatCannotBeWrittenIsAFailure) {
    // Every write to /dev/full fails with no space left, which gives a write error on demand.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    for (const char* option : {"--help", "-h", "--version", "capture --help"}) {
        // sh takes the program's path as $0 and the option as $1. $1 is unquoted on purpose:
        // capture --help is split into two arguments. With exec the status is the program's own,
        // and as standard output is the full device, the message has to come by standard error.
        const CommandResult result = runCommand({"sh", "-c", "exec \"$0\" $1 > /dev/full", zaplaPath().string(), option});
        EXPECT_EQ(result.status, 1) << option;
        EXPECT_NE(result.output.find("zapla: cannot write to standard output: No space left on device"), std::string::npos)
            << option << ": " << result.output;
    }
}

}  // namespace
}  // namespace zap::testing

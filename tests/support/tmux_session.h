#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/binary_dir.h"

extern char** environ;

namespace zap::testing {

inline std::filesystem::path zaplaPath() { return std::filesystem::path(binaryDir()) / "zapla"; }

struct CommandResult {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // standard output and standard error
};

// Runs a program (no shell) with standard input from /dev/null.
inline CommandResult runCommand(const std::vector<std::string>& args) {
    CommandResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned == 0) {
        // Read until the program ends, not until end of file: a server it
        // starts (tmux) may keep the pipe open for good.
        int status = 0;
        bool ended = false;
        for (;;) {
            pollfd fd{pipeFds[0], POLLIN, 0};
            const int ready = ::poll(&fd, 1, ended ? 0 : 20);
            if (ready > 0 && (fd.revents & POLLIN) != 0) {
                char buffer[4096];
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0) {
                    result.output.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (ended) break;
            if (ready > 0 && (fd.revents & POLLHUP) != 0) {
                ::waitpid(pid, &status, 0);
                ended = true;
            } else if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
            }
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(pipeFds[0]);
    return result;
}

inline bool tmuxAvailable() { return runCommand({"tmux", "-V"}).status == 0; }

// Skips the calling test when tmux is not installed.
#define ZAP_REQUIRE_TMUX()                                                      \
    do {                                                                        \
        if (!::zap::testing::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed"; \
    } while (0)

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A pane command that runs zapla between two `stty -g` of the pane's
// terminal, writes the program's pid (the inner shell execs it) to zapla.pid
// and its exit status (128 + signal when killed) to exit-status, then keeps
// the pane open, so the screen stays as the program left it: tmux's own
// "Pane is dead" line would scroll it.
inline constexpr const char* WRAPPER_SCRIPT =
    "stty -g > stty-before\n"
    "sh -c 'echo $$ > zapla.pid; exec \"$0\" \"$@\"' \"$@\"\n"
    "echo $? > exit-status\n"
    "stty -g > stty-after\n"
    "exec sleep 600\n";

// Whether the locale the environment names (LC_ALL, then LC_CTYPE, then LANG) is UTF-8.
inline bool utf8Locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view text(value);
        return text.find("UTF-8") != std::string_view::npos || text.find("utf8") != std::string_view::npos ||
               text.find("UTF8") != std::string_view::npos || text.find("utf-8") != std::string_view::npos;
    }
    return false;
}

// A detached tmux session of a fixed size on a server of its own (-L), so a
// test never touches anyone's tmux, running a command in a fresh temporary
// directory. The pane stays after the command ends so its exit status and
// last screen can be read.
class TmuxSession {
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{10000};

    struct File {
        std::string name;
        std::string text;
    };

    // files are written into the directory before the command starts.
    explicit TmuxSession(const std::string& command = zaplaPath().string(), int columns = 80, int rows = 25,
                         const std::vector<File>& files = {}) {
        char pattern[] = "/tmp/zap-e2e-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        directory_ = pattern;
        socket_ = "zap-e2e-" + std::to_string(::getpid()) + "-" + directory_.filename().string();
        // The pane's command runs under default-shell, which tmux takes from
        // $SHELL or else the password entry: for a system user such as nobody
        // that is nologin, and the pane would die at once.
        std::ofstream(directory_ / "tmux.conf") << "set -g default-shell /bin/sh\n"
                                                   "set -g remain-on-exit on\n"
                                                   "set -sg escape-time 10\n"
                                                   "set -g status off\n"
                                                   "set -g history-limit 0\n";
        for (const File& file : files) std::ofstream(directory_ / file.name, std::ios::binary) << file.text;
        if (std::getenv("TERM") == nullptr) ::setenv("TERM", "xterm", 0);
        // The input screen's remembered choice lives under the session's own
        // folder, never in the home of whoever runs the tests.
        ::setenv("XDG_STATE_HOME", (directory_ / "xdg-state").c_str(), 1);
        // The picture is braille only under a UTF-8 locale; a test that wants
        // another says so in its command.
        if (!utf8Locale()) ::setenv("LC_ALL", "C.UTF-8", 1);
        started_ = tmux({"-f", (directory_ / "tmux.conf").string(), "new-session", "-d", "-s", "zap", "-x",
                         std::to_string(columns), "-y", std::to_string(rows), "-c", directory_.string(), command})
                       .status == 0;
        if (started_) socketPath_ = format("#{socket_path}");
    }

    ~TmuxSession() {
        tmux({"kill-server"});
        std::error_code ignored;
        // The server leaves its socket behind.
        if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);
        std::filesystem::remove_all(directory_, ignored);
    }

    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // zapla under WRAPPER_SCRIPT, with these arguments (words for the shell).
    static TmuxSession wrappedZapla(int columns = 80, int rows = 25, std::vector<File> files = {},
                                    const std::string& arguments = {}) {
        files.push_back({"run.sh", WRAPPER_SCRIPT});
        return TmuxSession("sh ./run.sh " + zaplaPath().string() + (arguments.empty() ? "" : " " + arguments), columns, rows,
                           files);
    }

    // An interactive shell in the pane, for job control (Ctrl-Z, fg).
    static TmuxSession shell(int columns = 80, int rows = 25) { return TmuxSession("sh -i", columns, rows); }

    bool started() const { return started_; }
    const std::filesystem::path& directory() const { return directory_; }

    // Keys by tmux name: "F1", "Enter", "Escape", "S-F1", "C-c", "x".
    void sendKeys(std::initializer_list<std::string> keys) {
        std::vector<std::string> args{"send-keys", "-t", "zap"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }
    // "--" so that a text starting with "-" is not taken for an option.
    void typeText(const std::string& text) { tmux({"send-keys", "-t", "zap", "-l", "--", text}); }

    // The visible lines, trailing blanks trimmed.
    std::string capture() { return tmux({"capture-pane", "-p", "-t", "zap"}).output; }
    // Row 1..rows of the pane.
    std::string row(int number) {
        std::istringstream lines(capture());
        std::string line;
        for (int r = 1; std::getline(lines, line); ++r)
            if (r == number) return line;
        return {};
    }
    // A tmux format for the pane, e.g. "#{cursor_x},#{cursor_y}".
    std::string format(const std::string& text) {
        std::string out = tmux({"display-message", "-p", "-t", "zap", text}).output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    void resize(int columns, int rows) {
        tmux({"resize-window", "-t", "zap", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    }

    bool waitForText(std::string_view text, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        return waitUntil([&] { return capture().find(text) != std::string::npos; }, timeout);
    }
    // For work whose length depends on the machine, which shows its progress
    // (the calibration's hold check): waits as long as the screen keeps
    // changing, until it has stood still for stall.
    bool waitForTextWhileTheScreenChanges(std::string_view text, std::chrono::milliseconds stall = DEFAULT_TIMEOUT) {
        std::string last = capture();
        auto stillSince = std::chrono::steady_clock::now();
        for (;;) {
            const std::string screen = capture();
            if (screen.find(text) != std::string::npos) return true;
            const auto now = std::chrono::steady_clock::now();
            if (screen != last) {
                last = screen;
                stillSince = now;
            } else if (now - stillSince > stall) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool waitForTextGone(std::string_view text, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        return waitUntil([&] { return capture().find(text) == std::string::npos; }, timeout);
    }
    // The index of the first of texts that shows, -1 when none does in time.
    int waitForAnyText(std::initializer_list<std::string_view> texts,
                       std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        int found = -1;
        waitUntil(
            [&] {
                const std::string screen = capture();
                int index = 0;
                for (std::string_view text : texts) {
                    if (screen.find(text) != std::string::npos) {
                        found = index;
                        return true;
                    }
                    ++index;
                }
                return false;
            },
            timeout);
        return found;
    }
    // The acquisition's waiting line counts up as it stands, so its figure
    // takes no part in the comparison.
    bool waitForScreen(const std::string& screen, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        const std::string expected = withoutWaitingTime(screen);
        return waitUntil([&] { return withoutWaitingTime(capture()) == expected; }, timeout);
    }
    static std::string withoutWaitingTime(std::string screen) {
        const std::string waiting = "WAITING FOR TRIGGER ";
        const std::size_t at = screen.find(waiting);
        if (at == std::string::npos) return screen;
        for (std::size_t i = at + waiting.size(); i < screen.size() && screen[i] != 's'; ++i)
            if (screen[i] != ' ') screen[i] = '#';
        return screen;
    }
    bool waitForFile(const std::string& name, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        return waitUntil([&] { return !readWholeFile(directory_ / name).empty(); }, timeout);
    }
    std::string readFile(const std::string& name) const { return readWholeFile(directory_ / name); }

    // Dismisses the notice of a start without ZOZUZADA.CFG and waits for the menu.
    bool openMainMenu() {
        if (!waitForText("CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY")) return false;
        sendKeys({"Enter"});
        return waitForText("F10 - exit");
    }

    // F4 on the menu: waits for the capture's heading (it stands only as long
    // as the capture runs, so it is looked for in the recorded output) and
    // for the menu to come back.
    bool acquire(std::string_view heading = "ACQUIRING DATA with TRIGGER - ") {
        if (!recordOutput()) return false;
        const std::size_t before = readFile(OUTPUT_LOG).size();
        sendKeys({"F4"});
        if (!waitUntil([&] { return readFile(OUTPUT_LOG).find(heading, before) != std::string::npos; },
                       DEFAULT_TIMEOUT))
            return false;
        return waitForMenuAfterCapture();
    }
    // Waits for the menu once a capture is over, going on with a key after
    // the late samples notice.
    bool waitForMenuAfterCapture() {
        int shown = waitForAnyText({"F10 - exit", "SAMPLES LATE - TIMES MAY BE OFF - PRESS ANY KEY",
                                    "STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY"});
        if (shown == 2) {
            sendKeys({"Space"});
            shown = waitForAnyText({"F10 - exit", "SAMPLES LATE - TIMES MAY BE OFF - PRESS ANY KEY"});
        }
        if (shown == 1) {
            if (capture().find("ACQUISITION COMPLETE LOADING DATA\n") == std::string::npos) return false;
            sendKeys({"Space"});
            return waitForText("F10 - exit");
        }
        return shown == 0;
    }

    // From now on everything the pane's program writes is kept, so a text that
    // stands on the screen only for a moment can still be looked for.
    bool recordOutput() {
        if (recording_) return true;
        const std::string log = (directory_ / OUTPUT_LOG).string();
        recording_ = tmux({"pipe-pane", "-o", "-t", "zap", "exec cat >> '" + log + "'"}).status == 0;
        return recording_;
    }

    // The names in the directory other than the session's own files, sorted:
    // what the program left there.
    std::vector<std::string> programFiles() const {
        static constexpr std::string_view OWN_FILES[] = {"tmux.conf", "run.sh",      "zapla.pid",
                                                          "exit-status", "stty-before", "stty-after", OUTPUT_LOG};
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            const std::string name = entry.path().filename().string();
            bool own = false;
            for (std::string_view o : OWN_FILES) own = own || name == o;
            if (!own) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Under WRAPPER_SCRIPT: the program's pid, and its exit status once it has ended.
    pid_t programPid() {
        if (!waitForFile("zapla.pid")) return -1;
        return static_cast<pid_t>(std::stol(readFile("zapla.pid")));
    }
    std::optional<int> waitForProgramStatus(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        if (!waitForFile("stty-after", timeout)) return std::nullopt;
        return std::stoi(readFile("exit-status"));
    }

    // The exit status once the pane's command has ended; nothing if it has
    // not within the timeout (or was killed by a signal: see deadSignal).
    std::optional<int> waitForExitStatus(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        if (!waitUntil([&] { return format("#{pane_dead}") == "1"; }, timeout)) return std::nullopt;
        const std::string status = format("#{pane_dead_status}");
        if (status.empty()) return std::nullopt;
        return std::stoi(status);
    }

    CommandResult tmux(const std::vector<std::string>& args) {
        std::vector<std::string> full{"tmux", "-L", socket_};
        full.insert(full.end(), args.begin(), args.end());
        return runCommand(full);
    }

private:
    template <typename Condition>
    static bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static constexpr const char* OUTPUT_LOG = "pane-output";

    std::filesystem::path directory_;
    std::string socket_;
    std::string socketPath_;
    bool started_ = false;
    bool recording_ = false;
};

}  // namespace zap::testing

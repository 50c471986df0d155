#include "platform/sigrok/sigrok_child_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zap {

namespace {

// What goes over the pipe: a kind byte, a 64-bit length, that many bytes.
enum class Piece : std::uint8_t { Header = 1, Logic = 2, Trigger = 3, End = 4, Result = 5 };

// A child whose stream stops partway has died; nothing of it is believed past this.
constexpr std::uint64_t LARGEST_PIECE = std::uint64_t{1} << 32;

void appendNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

std::uint64_t numberAt(const std::string& in, std::size_t& at, int bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < bytes && at < in.size(); ++k, ++at)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at])) << (8 * k);
    return value;
}

std::string textAt(const std::string& in, std::size_t& at) {
    const std::uint64_t n = numberAt(in, at, 4);
    if (at > in.size() || n > in.size() - at) {
        at = in.size();
        return {};
    }
    std::string text = in.substr(at, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
    return text;
}

// Writes everything or ends the child: its reader has no one left to tell.
void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(3);
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void sendPiece(int fd, Piece kind, const std::string& body, const std::uint8_t* tail = nullptr, std::size_t tailLength = 0) {
    std::string head;
    head.push_back(static_cast<char>(kind));
    appendNumber(head, body.size() + tailLength, 8);
    writeAll(fd, head.data(), head.size());
    writeAll(fd, body.data(), body.size());
    if (tail != nullptr) writeAll(fd, reinterpret_cast<const char*>(tail), tailLength);
}

// The child's sink: every call one piece on the pipe.
class PipeSink : public SampleSink {
public:
    explicit PipeSink(int fd) : fd_(fd) {}
    void header(const SampleStreamInfo& info) override {
        std::string body;
        appendNumber(body, info.sampleRate, 8);
        appendNumber(body, info.channelNames.size(), 4);
        for (const std::string& name : info.channelNames) {
            appendNumber(body, name.size(), 4);
            body += name;
        }
        sendPiece(fd_, Piece::Header, body);
    }
    void logic(const std::uint8_t* bytes, std::size_t length, int unitSize) override {
        sendPiece(fd_, Piece::Logic, std::string(1, static_cast<char>(unitSize)), bytes, length);
    }
    void trigger() override { sendPiece(fd_, Piece::Trigger, {}); }
    void end() override { sendPiece(fd_, Piece::End, {}); }

private:
    int fd_;
};

struct ChildProcess {
    pid_t pid = -1;
    int fd = -1;
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept : pid(other.pid), fd(other.fd) {
        other.pid = -1;
        other.fd = -1;
    }
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() {
        if (fd >= 0) close(fd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    // How it ended, once its pipe is closed.
    std::string howItEnded() {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        pid = -1;
        if (reaped < 0) return "libsigrok's reader was lost";
        if (WIFSIGNALED(status)) return std::string("libsigrok's reader crashed on this file (") + strsignal(WTERMSIG(status)) + ")";
        return "libsigrok's reader ended on this file without a word (status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
};

// Starts work in a child that writes its pieces to the pipe; nothing when
// no child could be made (problem says why).
std::optional<ChildProcess> startChild(const std::function<void(int fd)>& work, std::string& problem) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem = std::string("no pipe for libsigrok's reader: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Big pieces of samples go across in fewer turns.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const pid_t pid = fork();
    if (pid < 0) {
        problem = std::string("no process for libsigrok's reader: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program's handlers are for its terminal, which the child must
        // not touch: a crash here ends the child and nothing else.
        for (int number = 1; number < NSIG; ++number)
            if (number != SIGKILL && number != SIGSTOP) signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        work(fds[1]);
        // Not exit: the parent's atexit handlers and stdio buffers are not the child's.
        _exit(0);
    }
    close(fds[1]);
    std::optional<ChildProcess> child(std::in_place);
    child->pid = pid;
    child->fd = fds[0];
    return child;
}

// The next piece from the child; nothing at its end, when it went silent
// (silent set) or when what came is no piece.
std::optional<std::pair<Piece, std::string>> nextPiece(ChildProcess& child, bool& silent) {
    std::string head;
    std::string body;
    std::size_t wanted = 9;
    std::string* filling = &head;
    for (;;) {
        while (filling->size() < wanted) {
            pollfd fd{child.fd, POLLIN, 0};
            const int ready = poll(&fd, 1, SILENT_READER_SECONDS * 1000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                silent = true;
                return std::nullopt;
            }
            char buffer[1 << 16];
            const std::size_t room = std::min(sizeof buffer, wanted - filling->size());
            const ssize_t n = read(child.fd, buffer, room);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            filling->append(buffer, static_cast<std::size_t>(n));
        }
        if (filling == &body) break;
        std::size_t at = 1;
        const std::uint64_t length = numberAt(head, at, 8);
        if (length > LARGEST_PIECE) return std::nullopt;
        body.reserve(static_cast<std::size_t>(length));
        wanted = static_cast<std::size_t>(length);
        filling = &body;
    }
    return std::make_pair(static_cast<Piece>(head[0]), std::move(body));
}

}  // namespace

SigrokReadResult readInChildProcess(const std::function<SigrokReadResult(SampleSink&)>& read, SampleSink& receiver) {
    SigrokReadResult result;
    std::optional<ChildProcess> child = startChild(
        [&](int fd) {
            PipeSink sink(fd);
            const SigrokReadResult outcome = read(sink);
            std::string body(1, outcome.ok ? '\1' : '\0');
            body += outcome.problem;
            sendPiece(fd, Piece::Result, body);
        },
        result.problem);
    if (!child) return result;
    for (;;) {
        bool silent = false;
        std::optional<std::pair<Piece, std::string>> piece = nextPiece(*child, silent);
        if (!piece) {
            if (silent) {
                result.problem = "libsigrok's reader said nothing for " + std::to_string(SILENT_READER_SECONDS) + " s";
                return result;
            }
            close(child->fd);
            child->fd = -1;
            result.problem = child->howItEnded();
            return result;
        }
        const std::string& body = piece->second;
        std::size_t at = 0;
        switch (piece->first) {
            case Piece::Header: {
                SampleStreamInfo info;
                info.sampleRate = numberAt(body, at, 8);
                const std::uint64_t names = numberAt(body, at, 4);
                for (std::uint64_t k = 0; k < names && at < body.size(); ++k) info.channelNames.push_back(textAt(body, at));
                receiver.header(info);
                break;
            }
            case Piece::Logic:
                if (body.empty()) break;
                receiver.logic(reinterpret_cast<const std::uint8_t*>(body.data()) + 1, body.size() - 1,
                               static_cast<unsigned char>(body[0]));
                break;
            case Piece::Trigger: receiver.trigger(); break;
            case Piece::End: receiver.end(); break;
            case Piece::Result:
                result.ok = !body.empty() && body[0] == '\1';
                result.problem = body.empty() ? std::string() : body.substr(1);
                return result;
            default: result.problem = "libsigrok's reader sent what it should not"; return result;
        }
        // What the receiver has had is kept; the child is ended with the reader.
        if (receiver.stopRequested()) {
            result.ok = true;
            return result;
        }
    }
}

std::string textFromChildProcess(const std::function<std::string()>& work) {
    std::string problem;
    std::optional<ChildProcess> child = startChild([&](int fd) { sendPiece(fd, Piece::Result, work()); }, problem);
    if (!child) return {};
    bool silent = false;
    const std::optional<std::pair<Piece, std::string>> piece = nextPiece(*child, silent);
    if (!piece || piece->first != Piece::Result) return {};
    return piece->second;
}

}  // namespace zap

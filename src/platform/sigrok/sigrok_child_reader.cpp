#include "platform/sigrok/sigrok_child_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace zap {

namespace {

// What goes over the pipe: a kind byte, a 64-bit length, that many bytes.
// SharedLogic names a slot of the shared sample area instead of carrying
// the samples: a pipe costs two copies and the lock its two ends contend
// for, a third of a deep file's load.
enum class Piece : std::uint8_t { Header = 1, Logic = 2, Trigger = 3, End = 4, Result = 5, SharedLogic = 6 };

// The shared sample area: the child fills slots in turn, the parent hands
// each back (one byte on the return pipe) once its receiver has taken it.
constexpr std::size_t SAMPLE_SLOTS = 4;
constexpr std::size_t SAMPLE_SLOT_BYTES = std::size_t{1} << 20;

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
    // Without a shared area (slots null) samples go over the pipe.
    PipeSink(int fd, int handBackFd, std::uint8_t* slots) : fd_(fd), handBackFd_(handBackFd), slots_(slots) {}
    void header(const SampleStreamInfo& info) override {
        flush();
        std::string body;
        appendNumber(body, info.sampleRate, 8);
        appendNumber(body, info.channelNames.size(), 4);
        for (const std::string& name : info.channelNames) {
            appendNumber(body, name.size(), 4);
            body += name;
        }
        sendPiece(fd_, Piece::Header, body);
    }
    // Packets are gathered into a slot until it is full: files of other
    // tools come in packets as small as 4 KB, and a piece and a hand-back
    // for each cost more than reading the file.
    void logic(const std::uint8_t* bytes, std::size_t length, int unitSize) override {
        if (slots_ == nullptr || unitSize <= 0) {
            flush();
            sendPiece(fd_, Piece::Logic, std::string(1, static_cast<char>(unitSize)), bytes, length);
            return;
        }
        if (filled_ > 0 && unitSize != slotUnitSize_) flush();
        // Whole samples in every slot.
        const std::size_t unit = static_cast<std::size_t>(unitSize);
        const std::size_t most = SAMPLE_SLOT_BYTES / unit * unit;
        while (length > 0) {
            if (filled_ == 0) {
                if (sent_ >= SAMPLE_SLOTS) waitForHandBack();
                slotUnitSize_ = unitSize;
            }
            const std::size_t part = std::min(length, most - filled_);
            std::memcpy(slots_ + (sent_ % SAMPLE_SLOTS) * SAMPLE_SLOT_BYTES + filled_, bytes, part);
            filled_ += part;
            bytes += part;
            length -= part;
            if (filled_ == most) flush();
        }
    }
    void trigger() override {
        flush();
        sendPiece(fd_, Piece::Trigger, {});
    }
    void end() override {
        flush();
        sendPiece(fd_, Piece::End, {});
    }
    // Sends the slot being filled, if it holds anything.
    void flush() {
        if (filled_ == 0) return;
        std::string body(1, static_cast<char>(slotUnitSize_));
        body.push_back(static_cast<char>(sent_ % SAMPLE_SLOTS));
        appendNumber(body, filled_, 8);
        sendPiece(fd_, Piece::SharedLogic, body);
        ++sent_;
        filled_ = 0;
    }

private:
    // A slot is reused only once the parent has handed it back; a parent
    // that is gone ends the child.
    void waitForHandBack() {
        char back = 0;
        for (;;) {
            const ssize_t n = read(handBackFd_, &back, 1);
            if (n == 1) return;
            if (n < 0 && errno == EINTR) continue;
            _exit(3);
        }
    }
    int fd_;
    int handBackFd_;
    std::uint8_t* slots_;
    std::size_t sent_ = 0;    // slots sent so far
    std::size_t filled_ = 0;  // bytes in the slot being filled
    int slotUnitSize_ = 0;
};

// Ended children not yet reaped.
std::mutex childrenToReapLock;
std::vector<pid_t> childrenToReap;

void reapLater(pid_t pid) {
    const std::lock_guard<std::mutex> held(childrenToReapLock);
    childrenToReap.push_back(pid);
}

void reapEndedChildren() {
    const std::lock_guard<std::mutex> held(childrenToReapLock);
    std::erase_if(childrenToReap, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

struct ChildProcess {
    pid_t pid = -1;
    int fd = -1;
    int handBackFd = -1;
    std::uint8_t* slots = nullptr;  // the shared sample area, or null
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept
        : pid(other.pid), fd(other.fd), handBackFd(other.handBackFd), slots(other.slots) {
        other.pid = -1;
        other.fd = -1;
        other.handBackFd = -1;
        other.slots = nullptr;
    }
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() {
        if (fd >= 0) close(fd);
        if (handBackFd >= 0) close(handBackFd);
        if (slots != nullptr) munmap(slots, SAMPLE_SLOTS * SAMPLE_SLOT_BYTES);
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Its address space comes down while the program goes on (a
            // deep file's reader takes milliseconds to end); it is reaped
            // when the next child starts. Not by a thread: one ending while
            // the next child forks can leave a sanitizer's lock held there.
            if (waitpid(pid, nullptr, WNOHANG) == 0) reapLater(pid);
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

// The child's ends: the pipe it writes its pieces to, and the shared
// sample area with the socket its slots come back on (null and -1 when
// there is no area: samples then go over the pipe).
struct ChildEnds {
    int fd = -1;
    int handBackFd = -1;
    std::uint8_t* slots = nullptr;
};

// Starts work in a child that writes its pieces to the pipe; nothing when
// no child could be made (problem says why).
std::optional<ChildProcess> startChild(const std::function<void(const ChildEnds&)>& work, std::string& problem) {
    reapEndedChildren();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem = std::string("no pipe for libsigrok's reader: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Big pieces of samples go across in fewer turns.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    std::optional<ChildProcess> child(std::in_place);
    int handBack[2] = {-1, -1};
    void* area = mmap(nullptr, SAMPLE_SLOTS * SAMPLE_SLOT_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handBack) == 0) {
        child->slots = static_cast<std::uint8_t*>(area);
    } else if (area != MAP_FAILED) {
        munmap(area, SAMPLE_SLOTS * SAMPLE_SLOT_BYTES);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        problem = std::string("no process for libsigrok's reader: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        if (handBack[0] >= 0) close(handBack[0]);
        if (handBack[1] >= 0) close(handBack[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        if (handBack[1] >= 0) close(handBack[1]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program's handlers are for its terminal, which the child must
        // not touch: a crash here ends the child and nothing else.
        for (int number = 1; number < NSIG; ++number)
            if (number != SIGKILL && number != SIGSTOP) signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        work(ChildEnds{fds[1], handBack[0], child->slots});
        // Not exit: the parent's atexit handlers and stdio buffers are not the child's.
        _exit(0);
    }
    close(fds[1]);
    if (handBack[0] >= 0) close(handBack[0]);
    child->pid = pid;
    child->fd = fds[0];
    child->handBackFd = handBack[1];
    return child;
}

// The next piece from the child, its body into body (whose room is kept
// from piece to piece: samples come in many large pieces); nothing at its
// end, when it went silent (silent set) or when what came is no piece.
std::optional<Piece> nextPiece(ChildProcess& child, bool& silent, std::string& body) {
    char head[9];
    std::size_t got = 0;
    // Fills to `wanted` bytes at `into`, waiting at most the silence limit for each read.
    const auto fill = [&](char* into, std::size_t wanted) {
        got = 0;
        while (got < wanted) {
            pollfd fd{child.fd, POLLIN, 0};
            const int ready = poll(&fd, 1, SILENT_READER_SECONDS * 1000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                silent = true;
                return false;
            }
            const ssize_t n = read(child.fd, into + got, wanted - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    if (!fill(head, sizeof head)) return std::nullopt;
    std::uint64_t length = 0;
    for (int k = 0; k < 8; ++k) length |= static_cast<std::uint64_t>(static_cast<unsigned char>(head[1 + k])) << (8 * k);
    if (length > LARGEST_PIECE) return std::nullopt;
    body.resize(static_cast<std::size_t>(length));
    if (length > 0 && !fill(body.data(), body.size())) return std::nullopt;
    return static_cast<Piece>(head[0]);
}

}  // namespace

SigrokReadResult readInChildProcess(const std::function<SigrokReadResult(SampleSink&)>& read, SampleSink& receiver) {
    SigrokReadResult result;
    std::optional<ChildProcess> child = startChild(
        [&](const ChildEnds& ends) {
            PipeSink sink(ends.fd, ends.handBackFd, ends.slots);
            const SigrokReadResult outcome = read(sink);
            sink.flush();
            std::string body(1, outcome.ok ? '\1' : '\0');
            body += outcome.problem;
            sendPiece(ends.fd, Piece::Result, body);
        },
        result.problem);
    if (!child) return result;
    std::string body;
    for (;;) {
        bool silent = false;
        const std::optional<Piece> piece = nextPiece(*child, silent, body);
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
        std::size_t at = 0;
        switch (*piece) {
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
            case Piece::SharedLogic: {
                const std::uint64_t unitSize = numberAt(body, at, 1);
                const std::uint64_t slot = numberAt(body, at, 1);
                const std::uint64_t length = numberAt(body, at, 8);
                if (child->slots == nullptr || body.size() != 10 || slot >= SAMPLE_SLOTS || length > SAMPLE_SLOT_BYTES) {
                    result.problem = "libsigrok's reader sent what it should not";
                    return result;
                }
                receiver.logic(child->slots + slot * SAMPLE_SLOT_BYTES, static_cast<std::size_t>(length),
                               static_cast<int>(unitSize));
                const char back = 1;
                // A child gone by now is found by the next read of its pipe.
                (void)send(child->handBackFd, &back, 1, MSG_NOSIGNAL);
                break;
            }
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
    std::optional<ChildProcess> child =
        startChild([&](const ChildEnds& ends) { sendPiece(ends.fd, Piece::Result, work()); }, problem);
    if (!child) return {};
    bool silent = false;
    std::string body;
    const std::optional<Piece> piece = nextPiece(*child, silent, body);
    if (piece != Piece::Result) return {};
    return body;
}

}  // namespace zap

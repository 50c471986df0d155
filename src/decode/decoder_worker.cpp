/*
 * Runs the decoders in a child process and talks to it in length-prefixed frames over a socket
 * pair, while a pipe carries what the child prints. ensureRunning spawns the child, send and
 * receive move frames and drain the pipe, and stop kills it and resets what belonged to it.
 * Catalogue and decodes share the one socket, so a pending catalogue reply is read before a decode
 * begins. decode sends its setup, waits for Started, streams blocks against Progress replies,
 * sends End and gathers annotations until Finished. A worker lost on the way is replaced and the
 * decode tried once more.
 */
#include "decode/decoder_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace zap {

namespace {

// Blocks of samples sent before the worker must have said it took the first.
constexpr int BLOCKS_IN_FLIGHT = 4;
// The decoder library's Python is started afresh after this many decodes:
// the library's references drift with every session and in the end bring
// Python down (seen after about 300).
constexpr int DECODES_PER_WORKER = 100;
// How much of the worker's stderr is kept for saying why it ended.
constexpr std::size_t STDERR_KEPT = 4096;

using Clock = std::chrono::steady_clock;

// The flags already set are kept. Non-blocking reads and writes let the loops below watch the
// socket and the pipe together.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The first line of what the worker printed that says something.
std::string firstLine(const std::string& text) {
    // Trailing spaces and carriage returns are cut before a line is judged empty. The text "\n
    // \r\nImportError" therefore gives "ImportError"; text without a usable line gives an empty
    // string.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) return line;
        at = end + 1;
    }
    return {};
}

std::string programFolder() {
    char path[PATH_MAX];
    // readlink does not end the path with a zero, so one byte is left free for the one set below.
    // "/usr/bin/zapla" gives the folder "/usr/bin".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    std::string folder(path);
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace

std::string decoderWorkerProgram() {
    const std::string beside = programFolder() + "/zapla-decoder";
    // A worker next to the running program comes before the installed one, so a program run from
    // its build folder uses the worker built with it. The folder is checked for being empty, since
    // the path would then point into the root folder.
    if (!programFolder().empty() && access(beside.c_str(), X_OK) == 0) return beside;
#ifdef ZAP_LIBEXEC_DIR
    return std::string(ZAP_LIBEXEC_DIR) + "/zapla-decoder";
#else
    return beside;
#endif
}

DecoderWorker::DecoderWorker(std::chrono::milliseconds silenceLimit) : silenceLimit_(silenceLimit) {}

DecoderWorker::~DecoderWorker() { stop(); }

// Can be called at any time, also when nothing runs. The child is killed and then waited for, so
// it does not stay behind as a zombie; the wait is repeated when a signal interrupts it. Frames,
// stderr text and the decode count belong to that child and go with it.
void DecoderWorker::stop() {
    if (socket_ >= 0) close(socket_);
    if (errors_ >= 0) close(errors_);
    socket_ = -1;
    errors_ = -1;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    frames_ = FrameBuffer();
    stderrText_.clear();
    decodesSinceStart_ = 0;
    // A catalogue asked of this worker will not come.
    if (catalogueAsked_ && !catalogueDone_) catalogueAsked_ = false;
}

// Does nothing while pid_ is set, and stop and deathReason reset it, so the next call after either
// starts a fresh worker.
bool DecoderWorker::ensureRunning(std::string& problem) {
    if (pid_ > 0) return true;
    int channel[2] = {-1, -1};
    int errors[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other programs this process may start. The
    // copies made by dup2 for the child do not carry the flag and stay open in it.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
        problem = std::string("no decoder worker: ") + std::strerror(errno);
        for (const int fd : {channel[0], channel[1], errors[0], errors[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Standard output and standard error share one pipe, so whatever Python or the library prints
    // can serve as the reason for an end. The frames have descriptor 3 to themselves, and stray
    // output cannot mix with them.
    posix_spawn_file_actions_adddup2(&actions, errors[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: the terminal's Ctrl-C and the like are the
    // program's to handle, and the worker ends when its socket closes.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGTSTP}) sigaddset(&defaults, signal);
    // The child would inherit this thread's blocked signals and the signals the program ignores.
    // An empty mask and default actions let it start as if run from a shell.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const std::string program = decoderWorkerProgram();
    char name[] = "zapla-decoder";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends are closed here. As long as this process held them open, the end of the
    // child would not show as end of file on the socket or the pipe.
    close(channel[1]);
    close(errors[1]);
    if (spawned != 0) {
        close(channel[0]);
        close(errors[0]);
        // posix_spawn returns the error number instead of setting errno.
        problem = "the decoder worker " + program + " did not start: " + std::strerror(spawned);
        return false;
    }
    pid_ = pid;
    socket_ = channel[0];
    errors_ = errors[0];
    setNonBlocking(socket_);
    setNonBlocking(errors_);
    frames_ = FrameBuffer();
    stderrText_.clear();
    decodesSinceStart_ = 0;
    return true;
}

// Called when the socket shows that the worker is gone. It drains the pipe, reaps the child,
// resets everything through stop and returns the best reason there is: the first line printed,
// else the signal or exit status, else a plain sentence.
std::string DecoderWorker::deathReason() {
    // What it printed last, and how it ended.
    if (errors_ >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(errors_, buffer, sizeof buffer);
            if (n <= 0) break;
            // Reading goes on past the limit and the rest is thrown away. The size is tested
            // before adding, so the text can pass the limit by up to one buffer.
            if (stderrText_.size() < STDERR_KEPT) stderrText_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    int status = 0;
    pid_t reaped = 0;
    // The socket can close a moment before the process has ended. Up to 50 tries 10 ms apart wait
    // about half a second; a child still running after that is killed by stop.
    for (int attempt = 0; attempt < 50 && reaped == 0; ++attempt) {
        reaped = waitpid(pid_, &status, WNOHANG);
        if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string how;
    if (reaped == pid_) {
        if (WIFSIGNALED(status)) how = std::string("killed by ") + strsignal(WTERMSIG(status));
        else if (WIFEXITED(status)) how = "ended with status " + std::to_string(WEXITSTATUS(status));
        // Already reaped, so stop must neither kill nor wait for this number, which the system may
        // give to another process.
        pid_ = -1;
    }
    const std::string said = firstLine(stderrText_);
    // stop clears stderrText_, so the line has to be taken out before.
    stop();
    if (!said.empty()) return said;
    return how.empty() ? "the decoder worker ended" : "the decoder worker " + how;
}

// Sends the whole frame, over as many calls as the socket needs. False means that deathReason has
// already put the worker away, so the caller may go straight to ensureRunning.
bool DecoderWorker::send(const std::string& frame, std::string& problem) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // Without MSG_NOSIGNAL, writing to a worker that has ended would raise SIGPIPE and could
        // end this program.
        const ssize_t n = ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Its answers are read meanwhile: it may be waiting to send them.
            pollfd fds[2] = {{socket_, POLLOUT | POLLIN, 0}, {errors_, POLLIN, 0}};
            // Waits until there is room, an answer or output, but at most 100 ms before the send
            // is tried again. Answers read here stay in frames_ for the next receive.
            poll(fds, 2, 100);
            if ((fds[0].revents & POLLIN) != 0) {
                char buffer[65536];
                const ssize_t got = read(socket_, buffer, sizeof buffer);
                if (got > 0) frames_.add(std::string_view(buffer, static_cast<std::size_t>(got)));
                else if (got == 0) {
                    problem = deathReason();
                    return false;
                }
            }
            if ((fds[1].revents & POLLIN) != 0) {
                char buffer[4096];
                const ssize_t got = read(errors_, buffer, sizeof buffer);
                if (got > 0 && stderrText_.size() < STDERR_KEPT) stderrText_.append(buffer, static_cast<std::size_t>(got));
            }
            // A hangup with data still readable is left for the next round, so the last answers
            // are read before the worker is given up.
            if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
                problem = deathReason();
                return false;
            }
            continue;
        }
        problem = deathReason();
        return false;
    }
    return true;
}

// Returns the next frame, or a Reply with ok false and the reason. Each of those failures also
// stops the worker, so no late answer can be taken for the reply to a later request.
DecoderWorker::Reply DecoderWorker::receive(const std::function<bool()>& keepWaiting) {
    Reply reply;
    Clock::time_point heard = Clock::now();
    for (;;) {
        // Looked at before anything else, because one read can bring several frames and send may
        // have gathered some too.
        if (std::optional<std::pair<WorkerMessage, std::string>> frame = frames_.next()) {
            reply.ok = true;
            reply.type = frame->first;
            reply.body = std::move(frame->second);
            return reply;
        }
        // Once a frame is malformed the start of the next cannot be found, so the stream is given
        // up with its worker.
        if (frames_.broken()) {
            stop();
            reply.problem = "the decoder worker sent what it should not";
            return reply;
        }
        if (keepWaiting && !keepWaiting()) {
            stop();
            reply.problem = "stopped";
            reply.type = WorkerMessage::Failed;
            return reply;
        }
        // Counted from the last bytes on the socket, or from the call if none came; output on the
        // pipe does not count as an answer. A limit of 2500 ms reads "no answer for 2.5 s".
        if (Clock::now() - heard > silenceLimit_) {
            stop();
            char text[64];
            std::snprintf(text, sizeof text, "no answer for %.3g s", static_cast<double>(silenceLimit_.count()) / 1000.0);
            reply.problem = text;
            return reply;
        }
        pollfd fds[2] = {{socket_, POLLIN, 0}, {errors_, POLLIN, 0}};
        // The short wait brings the loop back to keepWaiting about every 50 ms, even when the
        // worker is silent.
        poll(fds, 2, 50);
        if ((fds[1].revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t got = read(errors_, buffer, sizeof buffer);
            if (got > 0 && stderrText_.size() < STDERR_KEPT) stderrText_.append(buffer, static_cast<std::size_t>(got));
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[65536];
            // After a hangup read first returns what is left in the socket and then 0, and 0 is
            // what ends the wait.
            const ssize_t got = read(socket_, buffer, sizeof buffer);
            if (got > 0) {
                frames_.add(std::string_view(buffer, static_cast<std::size_t>(got)));
                heard = Clock::now();
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                reply.problem = deathReason();
                return reply;
            }
        }
    }
}

void DecoderWorker::handleCatalogueReply(const Reply& reply) {
    // Set for failures as well: the first outcome is kept and the list is not asked for again.
    catalogueDone_ = true;
    if (!reply.ok) {
        catalogueProblem_ = reply.problem;
        return;
    }
    FrameReader reader(reply.type, reply.body);
    if (reply.type == WorkerMessage::Decoders) {
        catalogue_ = decodeDecoders(reader);
        if (!catalogue_) catalogueProblem_ = "the decoder worker sent a list it should not";
        return;
    }
    // Failed carries the library's own reason as text; any other type is not an answer to
    // ListDecoders.
    catalogueProblem_ = reply.type == WorkerMessage::Failed ? reader.text() : "the decoder worker answered out of turn";
}

void DecoderWorker::prepareCatalogue() {
    if (catalogueAsked_ || catalogueDone_) return;
    std::string problem;
    // Sends the request and leaves the reply unread, to be collected by whichever call needs the
    // socket next. A worker that cannot be started or reached settles the catalogue as failed at
    // once.
    if (!ensureRunning(problem) || !send(FrameWriter(WorkerMessage::ListDecoders).frame(), problem)) {
        catalogueDone_ = true;
        catalogueProblem_ = problem;
        return;
    }
    catalogueAsked_ = true;
}

bool DecoderWorker::catalogueReady() {
    if (catalogueDone_) return true;
    if (!catalogueAsked_) return false;
    // Whatever has come already, without waiting.
    bool once = true;
    const Reply reply = receive([&] {
        const bool first = once;
        once = false;
        return first;
    });
    if (reply.ok) {
        handleCatalogueReply(reply);
        return true;
    }
    if (reply.problem != "stopped") {
        handleCatalogueReply(reply);
        return true;
    }
    // The wait was only a look; the worker it stopped is started again.
    catalogueAsked_ = false;
    prepareCatalogue();
    return false;
}

const std::vector<DecoderInfo>* DecoderWorker::catalogue(std::string& problem) {
    if (!catalogueDone_) {
        prepareCatalogue();
        // Skipped when the request already failed to go out, because no reply would come.
        // Otherwise this blocks until the list arrives or the worker dies or falls silent.
        if (!catalogueDone_) handleCatalogueReply(receive({}));
    }
    if (!catalogue_) {
        problem = catalogueProblem_;
        return nullptr;
    }
    // Points into this object, so the list lives as long as the worker object does.
    return &*catalogue_;
}

DecodeResult DecoderWorker::decode(const Capture& capture, std::string_view setting, bool loadAll,
                                   const DecodeProgress& progress) {
    DecodeResult result;
    const SampleStore& samples = capture.samples();
    // The capture's valid range is cut to the samples the store really holds; both ends are
    // included.
    const SampleIndex first = std::max<SampleIndex>(capture.firstIndex, 0);
    const SampleIndex last = std::min<SampleIndex>(capture.lastIndex, samples.size() - 1);
    if (first > last) {
        result.message = "no samples in the capture to decode";
        return result;
    }
    if (!capture.timeBase.known()) {
        result.message = "no sample period in the capture: nothing to decode at";
        return result;
    }
    // After 100 decodes the next one starts with a new worker. With a catalogue still on its way
    // the change is put off, since stopping would lose it.
    if (decodesSinceStart_ >= DECODES_PER_WORKER && (!catalogueAsked_ || catalogueDone_)) stop();
    // A worker that dies on the way gets one more try in a fresh one.
    for (int attempt = 0;; ++attempt) {
        std::string problem;
        if (!ensureRunning(problem)) {
            result.message = problem;
            return result;
        }
        // The list's reply is ahead of this decode's replies on the same socket. Left unread, it
        // would be taken for the answer to the setup below.
        if (catalogueAsked_ && !catalogueDone_) handleCatalogueReply(receive({}));
        // Waiting for the list may have ended the worker; the decode then gets a new one.
        if (pid_ < 0 && !ensureRunning(problem)) {
            result.message = problem;
            return result;
        }
        // Counted per attempt. ensureRunning sets it to 0 for a new worker, so a retry counts as
        // that worker's first.
        ++decodesSinceStart_;
        bool stopped = false;
        const auto count = static_cast<std::uint64_t>(last - first + 1);
        std::uint64_t done = 0;
        // The program is asked now and then while the worker works, so a key stops it at once.
        const std::function<bool()> keepWaiting = [&] {
            // With no progress function the wait is bounded by the silence limit alone. done is
            // what the last Progress frame said: 250000 of 1000000 samples gives 0.25. count is at
            // least 1 here.
            return !progress || progress(static_cast<double>(done) / static_cast<double>(count));
        };
        auto fail = [&](const std::string& why) {
            // Starts from an empty result, so nothing half filled goes out with the message.
            result = DecodeResult{};
            result.message = why;
            return result;
        };
        DecodeBegin begin;
        begin.setting = std::string(setting);
        begin.sampleRate = capture.timeBase.rateHz();
        begin.unitSize = static_cast<std::uint8_t>(samples.bytesPerSample());
        begin.channelCount = static_cast<std::uint8_t>(capture.channelCount);
        begin.loadAll = loadAll;
        begin.samples = static_cast<std::uint64_t>(last - first + 1);
        bool died = !send(encodeBegin(begin), problem);
        Reply reply;
        if (!died) {
            reply = receive(keepWaiting);
            if (!reply.ok && reply.problem == "stopped") {
                result = DecodeResult{};
                result.status = DecodeStatus::Stopped;
                result.message = "decoding stopped";
                return result;
            }
            died = !reply.ok;
            if (died) problem = reply.problem;
        }
        if (died) {
            // Whatever made the attempt fail has already stopped the worker, so the next round
            // spawns one. The samples are still in the capture and are sent again from the first.
            if (attempt == 0) continue;
            return fail("decoder stopped: " + problem);
        }
        FrameReader started(reply.type, reply.body);
        // A refusal is an answer about the setting: the worker keeps running, and there is no
        // second try, which would be refused again.
        if (reply.type == WorkerMessage::Refused) return fail(started.text());
        std::optional<std::vector<DecoderRows>> decoders;
        if (reply.type == WorkerMessage::Started) decoders = decodeStarted(started);
        if (!decoders) {
            stop();
            return fail("the decoder worker answered out of turn");
        }
        std::vector<int> rowBase;
        int rows = 0;
        for (const DecoderRows& d : *decoders) {
            // Numbers the rows of all decoders in one sequence. Decoders with 3 and 2 rows get
            // bases 0 and 3, five rows in all, and row 1 of the second becomes 4.
            rowBase.push_back(rows);
            rows += static_cast<int>(d.rowIds.size());
        }
        // Marks the rows that receive an annotation, so that empty ones can be left out at the
        // end.
        std::vector<bool> used(static_cast<std::size_t>(rows), false);
        Annotations annotations;
        bool broken = false;
        const auto take = [&](const Reply& r) {
            FrameReader reader(r.type, r.body);
            const std::optional<std::vector<ReportedAnnotation>> reported = decodeReported(reader);
            if (!reported) {
                broken = true;
                return;
            }
            for (const ReportedAnnotation& a : *reported) {
                // Both numbers come from the other process and are used as indexes below, so they
                // are checked against what Started announced.
                if (a.instance >= decoders->size() || a.decoderRow >= (*decoders)[a.instance].rowIds.size()) {
                    broken = true;
                    return;
                }
                const int row = rowBase[a.instance] + static_cast<int>(a.decoderRow);
                used[static_cast<std::size_t>(row)] = true;
                // The worker counts from the first sample it was fed, the capture from its own
                // start. With first 1000 and count 500, a start of 20 becomes 1020, and an end of
                // 600 is cut to 500 and becomes 1500, one past the last sample.
                annotations.add(Annotation{first + static_cast<SampleIndex>(std::min(a.start, count)),
                                           first + static_cast<SampleIndex>(std::min(a.end, count)), row,
                                           (*decoders)[a.instance].decoderId, a.className, a.texts});
            }
        };
        // Samples block by block from the store as it holds them, a few blocks ahead of the worker.
        const auto unit = static_cast<SampleIndex>(samples.bytesPerSample());
        // The block size is in bytes, so samples of two bytes make blocks of half as many. It is
        // at least one sample, or the loop below would not advance.
        const SampleIndex perBlock = std::max<SampleIndex>(1, static_cast<SampleIndex>(WORKER_SAMPLE_BLOCK) / unit);
        int inFlight = 0;
        std::string failure;
        // Handles one reply while samples are still being sent. It returns false when sending has
        // to end, with stopped, died, broken or failure saying why.
        const auto answer = [&]() -> bool {
            const Reply r = receive(keepWaiting);
            if (!r.ok) {
                (r.problem == "stopped" ? stopped : died) = true;
                problem = r.problem;
                return false;
            }
            switch (r.type) {
                case WorkerMessage::Reported: take(r); return !broken;
                case WorkerMessage::Progress: {
                    FrameReader reader(r.type, r.body);
                    done = reader.u64();
                    // Progress is the worker's word that it has taken a block, which makes room
                    // for another. Reported frames leave the count alone.
                    --inFlight;
                    return true;
                }
                case WorkerMessage::Failed: {
                    FrameReader reader(r.type, r.body);
                    failure = reader.text();
                    return false;
                }
                default: broken = true; return false;
            }
        };
        bool going = true;
        for (SampleIndex at = first; at <= last && going;) {
            // Chunks hold a power of two of samples, so the shift gives the chunk and the mask the
            // place within it.
            const std::size_t chunk = static_cast<std::size_t>(at >> SampleStore::CHUNK_BITS);
            const SampleIndex inChunk = at & (SampleStore::CHUNK_SAMPLES - 1);
            // A block ends at the block size, the end of the chunk or the end of the capture,
            // whichever is nearest. Crossing a chunk would read past its bytes, since chunks are
            // fetched one at a time.
            const SampleIndex n = std::min({perBlock, SampleStore::CHUNK_SAMPLES - inChunk, last + 1 - at});
            const std::uint8_t* bytes = samples.chunkBytes(chunk).data() + inChunk * unit;
            // The frame's head, then the samples straight from the store.
            const auto length = static_cast<std::uint32_t>(1 + n * unit);
            std::string head;
            // The length goes out lowest byte first and counts the type byte too. For 1000 samples
            // of two bytes it is 2001, sent as D1 07 00 00.
            for (int k = 0; k < 4; ++k) head.push_back(static_cast<char>((length >> (8 * k)) & 0xFF));
            head.push_back(static_cast<char>(WorkerMessage::Samples));
            if (!send(head, problem) ||
                !send(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n * unit)), problem)) {
                died = true;
                break;
            }
            // The fourth block without an answer makes the loop below read replies until a
            // Progress brings the count to 3. This bounds what piles up in the socket and lets
            // annotations come in along the way.
            ++inFlight;
            at += n;
            while (going && inFlight >= BLOCKS_IN_FLIGHT) going = answer();
        }
        if (going && !died && !stopped) {
            // Sent once every block is out; the worker can then finish and answer with Finished.
            if (!send(FrameWriter(WorkerMessage::End).frame(), problem)) died = true;
        }
        bool finished = false;
        // Annotations and progress for the last blocks are still coming after End, so they are
        // taken until Finished arrives.
        while (going && !died && !stopped && !finished) {
            const Reply r = receive(keepWaiting);
            if (!r.ok) {
                (r.problem == "stopped" ? stopped : died) = true;
                problem = r.problem;
                break;
            }
            if (r.type == WorkerMessage::Finished) {
                finished = true;
            } else if (r.type == WorkerMessage::Reported) {
                take(r);
                going = !broken;
            } else if (r.type == WorkerMessage::Progress) {
                FrameReader reader(r.type, r.body);
                done = reader.u64();
                --inFlight;
            } else if (r.type == WorkerMessage::Failed) {
                FrameReader reader(r.type, r.body);
                failure = reader.text();
                going = false;
            } else {
                broken = true;
                going = false;
            }
        }
        if (stopped) {
            // The worker was cut off in the middle of a decode and may still have answers under
            // way; a later decode must not read them.
            stop();
            result = DecodeResult{};
            result.status = DecodeStatus::Stopped;
            result.message = "decoding stopped";
            return result;
        }
        if (broken) {
            // After an answer that makes no sense the rest of the stream cannot be relied on, so
            // the next decode gets a new worker.
            stop();
            return fail("the decoder worker sent what it should not");
        }
        if (died) {
            if (attempt == 0) continue;
            return fail("decoder stopped: " + problem);
        }
        if (!failure.empty()) return fail(failure);

        // Rows that hold an annotation, in the decoders' order.
        std::vector<int> global(static_cast<std::size_t>(rows), -1);
        for (std::size_t d = 0; d < decoders->size(); ++d)
            for (std::size_t r = 0; r < (*decoders)[d].rowIds.size(); ++r) {
                const auto provisional = static_cast<std::size_t>(rowBase[d]) + r;
                if (!used[provisional]) continue;
                // Used rows are renumbered without gaps. If rows 1 and 4 of five hold annotations,
                // they become 0 and 1, and the others keep -1.
                global[provisional] = static_cast<int>(annotations.rows.size());
                annotations.rows.push_back({(*decoders)[d].decoderId, (*decoders)[d].rowIds[r]});
            }
        // The annotations still carry the provisional numbers from take, so they are changed to
        // match the rows just listed.
        annotations.renumberRows(global);
        annotations.finish();
        result.annotations = std::move(annotations);
        if (result.annotations.empty()) {
            // Kept apart from Decoded so that a caller can tell a setting that ran and found
            // nothing from one that failed.
            result.status = DecodeStatus::NothingFound;
            result.message = std::string(setting) + ": nothing decoded in this capture";
        } else {
            result.status = DecodeStatus::Decoded;
        }
        return result;
    }
}

DecoderWorker& decoderWorker() {
    // One worker for the whole program, made on first use. Creating it starts no process; its
    // destructor stops the child when the program exits normally.
    static DecoderWorker worker;
    return worker;
}

}  // namespace zap

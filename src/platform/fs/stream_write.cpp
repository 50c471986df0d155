#include "platform/fs/stream_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/file_kind.h"

namespace zap {

bool writeWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After a short write the view holds the rest: with 3 of 10 bytes taken, the next round
        // offers the last 7.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int finishStandardOutput(const char* program) {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(error));
    return 1;
}

ReplaceResult OutputFile::open(const std::string& path, bool dashIsStandardOutput) {
    abandon();
    if (path == "-" && dashIsStandardOutput) {
        kind_ = Kind::StandardOutput;
        fd_ = STDOUT_FILENO;
        return ReplaceResult::Replaced;
    }
    switch (fileKindOf(path)) {
        case FileKind::Fifo:
        case FileKind::CharDevice: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return ReplaceResult::CannotWrite;
            const FileKind kind = fileKindOf(fd);
            if (kind != FileKind::Fifo && kind != FileKind::CharDevice) {
                ::close(fd);
                errno = EINVAL;
                return ReplaceResult::CannotWrite;
            }
            kind_ = Kind::Stream;
            fd_ = fd;
            return ReplaceResult::Replaced;
        }
        case FileKind::Missing:
        case FileKind::Regular:
        case FileKind::Other: break;
    }
    // A replacement refuses what is neither missing nor a regular file.
    const ReplaceResult begun = replacement_.begin(path);
    if (begun == ReplaceResult::Replaced) kind_ = Kind::Replacement;
    return begun;
}

bool OutputFile::write(std::string_view bytes) {
    switch (kind_) {
        case Kind::None: errno = EBADF; return false;
        case Kind::Replacement: return replacement_.write(bytes);
        case Kind::StandardOutput:
        case Kind::Stream:
            if (failure_ != 0) {
                errno = failure_;
                return false;
            }
            if (!writeWhole(fd_, bytes)) {
                failure_ = errno;
                return false;
            }
            return true;
    }
    return false;
}

ReplaceResult OutputFile::finish() {
    const Kind kind = kind_;
    kind_ = Kind::None;
    switch (kind) {
        case Kind::None: errno = EBADF; return ReplaceResult::CannotWrite;
        case Kind::Replacement: return replacement_.finish();
        case Kind::StandardOutput: {
            const int failure = failure_;
            failure_ = 0;
            fd_ = -1;
            errno = failure;
            return failure == 0 ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
        }
        case Kind::Stream: {
            int failure = failure_;
            if (::close(fd_) != 0 && failure == 0 && errno != EINTR) failure = errno;
            fd_ = -1;
            failure_ = 0;
            errno = failure;
            return failure == 0 ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
        }
    }
    return ReplaceResult::CannotWrite;
}

void OutputFile::abandon() {
    if (kind_ == Kind::Stream && fd_ >= 0) ::close(fd_);
    if (kind_ == Kind::Replacement) replacement_.abandon();
    kind_ = Kind::None;
    fd_ = -1;
    failure_ = 0;
}

ReplaceResult writeOutput(const std::string& path, std::string_view bytes) {
    OutputFile output;
    const ReplaceResult opened = output.open(path);
    if (opened != ReplaceResult::Replaced) return opened;
    if (!output.write(bytes)) {
        const int failure = errno;
        output.abandon();
        errno = failure;
        return ReplaceResult::CannotWrite;
    }
    return output.finish();
}

}  // namespace zap

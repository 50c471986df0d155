/*
 * Delivers a tool's output to standard output, a stream or a file. writeOutput picks the way:
 * writeWhole for "-", writeIntoStream for FIFOs and character devices, replaceFile for the rest.
 * These leave the reason for a failure in errno, while finishStandardOutput prints it.
 */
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

bool writeIntoStream(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const FileKind kind = fileKindOf(fd);
    int failure = 0;
    // Checked on the open descriptor, as the name may have changed since writeOutput looked. The
    // open has neither O_CREAT nor O_TRUNC, so a regular file met here keeps its contents.
    if (kind != FileKind::Fifo && kind != FileKind::CharDevice) failure = EINVAL;
    else if (!writeWhole(fd, bytes)) failure = errno;
    // An earlier failure keeps its errno; close is blamed only when the writing went well.
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    errno = failure;
    return failure == 0;
}

int finishStandardOutput(const char* program) {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(error));
    return 1;
}

ReplaceResult writeOutput(const std::string& path, std::string_view bytes) {
    if (path == "-") return writeWhole(STDOUT_FILENO, bytes) ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
    switch (fileKindOf(path)) {
        case FileKind::Fifo:
        case FileKind::CharDevice:
            return writeIntoStream(path, bytes) ? ReplaceResult::Replaced : ReplaceResult::CannotWrite;
        case FileKind::Missing:
        case FileKind::Regular:
        case FileKind::Other: break;
    }
    // replaceFile refuses what is neither missing nor a regular file.
    return replaceFile(path, bytes);
}

}  // namespace zap

/*
 * Reads regular files and refuses everything else. openRegularFileForReading opens first and
 * checks the descriptor afterwards, so the file checked is the file read; readRegularFile reads
 * from that descriptor up to a limit and reports through its result.
 */
#include "platform/fs/regular_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/file_kind.h"

namespace zap {

int openRegularFileForReading(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO with no writer would hang here, before fstat could refuse
    // it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    int failure = 0;
    if (::fstat(fd, &info) != 0) failure = errno;
    else if (S_ISDIR(info.st_mode)) failure = EISDIR;
    else if (!S_ISREG(info.st_mode)) failure = NOT_A_REGULAR_FILE;
    else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) failure = errno;
    }
    if (failure != 0) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = failure;
        return -1;
    }
    return fd;
}

RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes) {
    RegularFileRead result;
    const int fd = openRegularFileForReading(path);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    result.opened = true;
    // The whole limit is allocated up front, so memory follows maxBytes rather than the file's
    // size; the last resize trims the string to what was read.
    result.bytes.resize(maxBytes);
    std::size_t length = 0;
    while (length < maxBytes) {
        const ssize_t n = ::read(fd, result.bytes.data() + length, maxBytes - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = errno;
            ::close(fd);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    result.bytes.resize(length);
    result.ok = true;
    return result;
}

}  // namespace zap

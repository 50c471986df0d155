#pragma once

#include <cstddef>
#include <string>

namespace zap {

// Opens a file for reading only if it is a regular file, without ever
// blocking on the way: a FIFO without a writer, a terminal or a device is
// refused, never waited on or read from, and never becomes the controlling
// terminal. Returns the descriptor (close-on-exec, blocking again), or -1
// with errno set: EISDIR for a directory, NOT_A_REGULAR_FILE for anything
// else that is not a regular file.
int openRegularFileForReading(const std::string& path);

struct RegularFileRead {
    bool ok = false;
    bool opened = false;  // false: refused or not there; true with !ok: the read failed
    int error = 0;        // errno or NOT_A_REGULAR_FILE when !ok
    std::string bytes;
};

// The first maxBytes bytes of a regular file (fewer if it is shorter).
RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace zap

#pragma once

#include <string>
#include <string_view>

#include "platform/fs/atomic_file.h"

namespace zap {

// Writes every byte to an open descriptor, going on after interruptions and
// short writes; false with errno set otherwise.
bool writeWhole(int fd, std::string_view bytes);

// Writes into a FIFO or character device as it stands: no temporary, no
// truncation; a FIFO waits for its reader as a shell redirection would.
// Anything else found there once open is left untouched and refused with
// EINVAL. False with errno set.
bool writeIntoStream(const std::string& path, std::string_view bytes);

// What a program printed to standard output (help, version) must have
// arrived: flushes it; on failure says so on standard error as
// "program: cannot write to standard output: reason". Returns the exit
// status, 0 or 1.
int finishStandardOutput(const char* program);

// One output of a tool: "-" is standard output; FIFOs and character devices
// are written into as streams; a missing name or a regular file is replaced
// whole (replaceFile); anything else is refused. On failure errno says why.
ReplaceResult writeOutput(const std::string& path, std::string_view bytes);

}  // namespace zap

#pragma once

#include <string>
#include <string_view>

#include "platform/fs/atomic_file.h"

namespace zap {

// Writes every byte to an open descriptor, going on after interruptions and
// short writes; false with errno set otherwise.
bool writeWhole(int fd, std::string_view bytes);

// What a program printed to standard output (help, version) must have
// arrived: flushes it; on failure says so on standard error as
// "program: cannot write to standard output: reason". Returns the exit
// status, 0 or 1.
int finishStandardOutput(const char* program);

// One output of a tool, written piece by piece: "-" is standard output;
// FIFOs and character devices are written into as streams, with no
// temporary and no truncation (a FIFO waits for its reader as a shell
// redirection would; anything else found there once open is refused with
// EINVAL); a missing name
// or a regular file is replaced whole when the output is finished
// (FileReplacement), and stays as it was when it is abandoned; anything
// else is refused. On failure errno says why.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // With dashIsStandardOutput false, "-" is a file's name like any other.
    ReplaceResult open(const std::string& path, bool dashIsStandardOutput = true);
    bool write(std::string_view bytes);
    ReplaceResult finish();
    void abandon();

private:
    enum class Kind { None, StandardOutput, Stream, Replacement };
    Kind kind_ = Kind::None;
    int fd_ = -1;
    int failure_ = 0;
    FileReplacement replacement_;
};

// The bytes as one output, whole.
ReplaceResult writeOutput(const std::string& path, std::string_view bytes);

}  // namespace zap

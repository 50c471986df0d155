#pragma once

#include <string>

namespace zap {

// What a name stands for, seen through symbolic links: a dangling link is a
// name with nothing behind it yet.
enum class FileKind {
    Missing,
    Regular,
    Fifo,
    CharDevice,
    Other,  // a directory, socket, block device, or a name that cannot be looked at
};

FileKind fileKindOf(const std::string& path);
FileKind fileKindOf(int fd);

// The error a refusal of a file that is not a regular file reports, where an
// errno value would stand; outside errno's range.
inline constexpr int NOT_A_REGULAR_FILE = 4096;

// What went wrong, for messages: strerror, or the refusal above.
const char* fileErrorText(int error);

}  // namespace zap

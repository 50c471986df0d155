#pragma once

#include <string>
#include <string_view>

namespace zap {

enum class ReplaceResult {
    Replaced,
    CannotCreate,  // no file can be made there: a directory, no write access, no such folder
    CannotWrite,   // the new contents could not be written whole, or what is there is no
                   // regular file (errno NOT_A_REGULAR_FILE); the old file is kept
};

// Writes the bytes to a temporary file beside path, flushes it to disk and
// renames it over path, so path holds either its old contents or the new
// ones, whole, whatever fails or whenever the process dies. A symbolic link,
// dangling or not, has its target written. On failure errno says why.
ReplaceResult replaceFile(const std::string& path, std::string_view bytes);

inline bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    return replaceFile(path, bytes) == ReplaceResult::Replaced;
}

}  // namespace zap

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

// The new contents of a file, written piece by piece into a temporary
// beside it (unnamed where the system allows, so a process killed
// mid-write leaves nothing behind) and put in its place whole by finish;
// abandoned when it goes without one. A symbolic link, dangling or not,
// has its target written. On failure errno says why.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement() { abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Replaced when the temporary is open and takes writes.
    ReplaceResult begin(const std::string& path);
    bool write(std::string_view bytes);
    // Flushes the temporary to disk and renames it over the target.
    ReplaceResult finish();
    void abandon();

private:
    int fd_ = -1;
    bool unnamed_ = false;
    bool failed_ = false;
    int failure_ = 0;
    unsigned mode_ = 0;
    std::string target_;
    std::string temporary_;
};

// Writes the bytes to a temporary file beside path, flushes it to disk and
// renames it over path, so path holds either its old contents or the new
// ones, whole, whatever fails or whenever the process dies. On failure
// errno says why.
ReplaceResult replaceFile(const std::string& path, std::string_view bytes);

inline bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    return replaceFile(path, bytes) == ReplaceResult::Replaced;
}

}  // namespace zap

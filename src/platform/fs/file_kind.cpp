/*
 * Sorts files into kinds by their stat mode and words the errors met with them. Both fileKindOf
 * overloads share kindOfMode; the descriptor one describes the file actually open, whatever its
 * name has come to mean since.
 */
#include "platform/fs/file_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace zap {

namespace {

FileKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISCHR(mode)) return FileKind::CharDevice;
    return FileKind::Other;
}

}  // namespace

FileKind fileKindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return kindOfMode(info.st_mode);
    // Only ENOENT counts as missing; a path barred by permissions is Other.
    return errno == ENOENT ? FileKind::Missing : FileKind::Other;
}

FileKind fileKindOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) return kindOfMode(info.st_mode);
    return FileKind::Other;
}

const char* fileErrorText(int error) {
    if (error == NOT_A_REGULAR_FILE) return "not a regular file";
    return std::strerror(error);
}

}  // namespace zap

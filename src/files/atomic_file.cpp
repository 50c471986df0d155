/*
 * Replaces a file by writing the new bytes to a temporary file beside it, syncing that and
 * renaming it over the target. Until the rename succeeds the old file is untouched, and a failed
 * attempt removes the temporary. The result tells whether creating or writing failed, and errno
 * carries the reason to the caller.
 */
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace zap {

namespace {

// A symbolic link is replaced where it points, not turned into a file.
std::string resolveTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// An existing file keeps its permission bits. Otherwise the process umask applies, as in 0666 with
// mask 022 giving 0644; umask can be read only by setting it, hence the second call to restore it.
mode_t modeForNewFile(const std::string& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the loop continues with the rest, and a call
        // interrupted by a signal is repeated.
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename reaches the disk only with the directory's own entry.
void syncDirectoryOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure is not reported here, since the new file is already in place.
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

ReplaceResult replaceFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        errno = ENOENT;
        return ReplaceResult::CannotCreate;
    }
    const std::string target = resolveTarget(path);
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return ReplaceResult::CannotCreate;
        }
        // A write-protected file stays protected, as an open for writing would keep it.
        if (access(target.c_str(), W_OK) != 0) return ReplaceResult::CannotCreate;
    }

    // The temporary sits in the target's directory because rename cannot cross file systems.
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return ReplaceResult::CannotCreate;
    const std::string temporary(name.data());

    // mkstemp creates the file for its owner only, so the intended mode has to be set explicitly.
    bool ok = fchmod(fd, modeForNewFile(target)) == 0;
    ok = ok && writeAll(fd, bytes);
    // The data must reach the disk before the rename, or a crash could leave the name on
    // incomplete contents.
    ok = ok && fsync(fd) == 0;
    // Saved now because close and unlink may overwrite errno.
    int failure = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        errno = failure;
        return ReplaceResult::CannotWrite;
    }
    syncDirectoryOf(target);
    return ReplaceResult::Replaced;
}

}  // namespace zap

#include "platform/fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/fs/file_kind.h"
#include "platform/fs/link_target.h"
#include "platform/fs/save_temporaries.h"

namespace zap {

namespace {

// A symbolic link is replaced where it points, not turned into a file; a
// dangling one too, the file it names is made. Empty, errno set, when the
// links go round in a loop.
std::string resolveTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (stat(path.c_str(), &info) == 0) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return finalLinkTarget(path);
}

mode_t modeForNewFile(const std::string& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string directoryOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
}

// The rename reaches the disk only with the directory's own entry.
void syncDirectoryOf(const std::string& target) {
    const int fd = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

std::string temporaryNameFor(const std::string& target) {
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string letters;
    for (std::size_t i = 0; i < SAVE_TEMPORARY_LETTERS; ++i) letters += LETTERS[random() % (sizeof LETTERS - 1)];
    return saveTemporaryName(target, letters);
}

// A descriptor that keeps fd's lock, and so its temporary ours, after fd is
// closed (to hear what the close says) and until the rename is done.
int keepHold(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void releaseHold(int holder) {
    if (holder >= 0) close(holder);
}

// Gives an unnamed file a fresh name beside the target; empty when it cannot,
// with errno saying why.
std::string nameUnnamedFile(int fd, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporaryNameFor(target);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return temporary;
        if (errno != EEXIST) break;
    }
    return {};
}

struct NamedCopy {
    std::string name;  // empty when the copy failed
    int holder = -1;   // see keepHold
};

// The contents of an unnamed file in a named temporary beside the target,
// on disk.
NamedCopy namedCopyOf(int unnamed, const std::string& target, unsigned mode) {
    std::string pattern = saveTemporaryPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return {};
    holdSaveTemporary(fd);
    bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    char buffer[65536];
    off_t at = 0;
    while (ok) {
        const ssize_t n = pread(unnamed, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(fd, std::string_view(buffer, static_cast<std::size_t>(n)));
        at += n;
    }
    ok = ok && fsync(fd) == 0;
    const int holder = keepHold(fd);
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(name.data());
        releaseHold(holder);
        return {};
    }
    return {name.data(), holder};
}

// Closes the written temporary and renames it over the target; on failure
// the temporary goes and errno says why.
bool closeAndRename(int fd, bool written, const std::string& temporary, const std::string& target) {
    int failure = written ? 0 : errno;
    const int holder = keepHold(fd);
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) unlink(temporary.c_str());
    releaseHold(holder);
    if (failure == 0) return true;
    errno = failure;
    return false;
}

}  // namespace

ReplaceResult FileReplacement::begin(const std::string& path) {
    abandon();
    if (path.empty()) {
        errno = ENOENT;
        return ReplaceResult::CannotCreate;
    }
    const std::string target = resolveTarget(path);
    if (target.empty()) return ReplaceResult::CannotCreate;
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return ReplaceResult::CannotCreate;
        }
        // A device, FIFO or socket is never swapped for a regular file.
        if (!S_ISREG(info.st_mode)) {
            errno = NOT_A_REGULAR_FILE;
            return ReplaceResult::CannotWrite;
        }
        // A write-protected file stays protected, as an open for writing would keep it.
        if (access(target.c_str(), W_OK) != 0) return ReplaceResult::CannotCreate;
    }
    target_ = target;
    // What saves killed before their rename left here goes first.
    removeAbandonedSaveTemporaries(directoryOf(target));
    const mode_t mode = modeForNewFile(target);
    mode_ = mode;
    // The new contents are written into an unnamed file first and get a name
    // only once they are whole on disk, so a process killed mid-save leaves
    // no half-written temporary behind.
    const int unnamed = open(directoryOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        if (fchmod(unnamed, mode) != 0) {
            const int failure = errno;
            close(unnamed);
            errno = failure;
            return ReplaceResult::CannotWrite;
        }
        // Held from the start, so its name is never free for another's clean-up.
        holdSaveTemporary(unnamed);
        fd_ = unnamed;
        unnamed_ = true;
        return ReplaceResult::Replaced;
    }
    if (errno == EACCES || errno == EROFS || errno == ENOENT || errno == ENOTDIR || errno == EDQUOT || errno == ENOSPC)
        return ReplaceResult::CannotCreate;

    std::string pattern = saveTemporaryPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return ReplaceResult::CannotCreate;
    holdSaveTemporary(fd);
    temporary_ = name.data();
    fd_ = fd;
    unnamed_ = false;
    if (fchmod(fd, mode) != 0) {
        failed_ = true;
        failure_ = errno;
    }
    return ReplaceResult::Replaced;
}

bool FileReplacement::write(std::string_view bytes) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (failed_) {
        errno = failure_;
        return false;
    }
    if (!writeAll(fd_, bytes)) {
        failed_ = true;
        failure_ = errno;
        return false;
    }
    return true;
}

ReplaceResult FileReplacement::finish() {
    if (fd_ < 0) {
        errno = EBADF;
        return ReplaceResult::CannotWrite;
    }
    if (!failed_ && fsync(fd_) != 0) {
        failed_ = true;
        failure_ = errno;
    }
    if (failed_) {
        const int failure = failure_;
        abandon();
        errno = failure;
        return ReplaceResult::CannotWrite;
    }
    const int fd = fd_;
    fd_ = -1;
    if (unnamed_) {
        std::string temporary = nameUnnamedFile(fd, target_);
        if (temporary.empty()) {
            const int failure = errno;
            // No way to name an unnamed file here (no /proc): a named copy.
            NamedCopy copy;
            if (failure == ENOENT || failure == EXDEV || failure == EPERM) copy = namedCopyOf(fd, target_, mode_);
            close(fd);
            if (copy.name.empty()) {
                errno = failure;
                return ReplaceResult::CannotWrite;
            }
            if (rename(copy.name.c_str(), target_.c_str()) != 0) {
                const int renameFailure = errno;
                unlink(copy.name.c_str());
                releaseHold(copy.holder);
                errno = renameFailure;
                return ReplaceResult::CannotWrite;
            }
            releaseHold(copy.holder);
            syncDirectoryOf(target_);
            return ReplaceResult::Replaced;
        }
        temporary_ = temporary;
    }
    const std::string temporary = temporary_;
    temporary_.clear();
    if (!closeAndRename(fd, true, temporary, target_)) return ReplaceResult::CannotWrite;
    syncDirectoryOf(target_);
    return ReplaceResult::Replaced;
}

void FileReplacement::abandon() {
    if (fd_ >= 0) {
        const int saved = errno;
        close(fd_);
        if (!unnamed_ && !temporary_.empty()) unlink(temporary_.c_str());
        errno = saved;
    }
    fd_ = -1;
    failed_ = false;
    failure_ = 0;
    temporary_.clear();
}

ReplaceResult replaceFile(const std::string& path, std::string_view bytes) {
    FileReplacement replacement;
    const ReplaceResult opened = replacement.begin(path);
    if (opened != ReplaceResult::Replaced) return opened;
    if (!replacement.write(bytes)) {
        const int failure = errno;
        replacement.abandon();
        errno = failure;
        return ReplaceResult::CannotWrite;
    }
    return replacement.finish();
}

}  // namespace zap

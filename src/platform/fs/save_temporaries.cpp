#include "platform/fs/save_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zap {

namespace {

bool isTemporaryLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string saveTemporaryPattern(const std::string& target) {
    return saveTemporaryName(target, std::string(SAVE_TEMPORARY_LETTERS, 'X'));
}

std::string saveTemporaryName(const std::string& target, std::string_view letters) {
    std::string name = target;
    name += SAVE_TEMPORARY_MARKER;
    name += letters;
    return name;
}

bool isSaveTemporaryName(std::string_view fileName) {
    if (fileName.size() <= SAVE_TEMPORARY_MARKER.size() + SAVE_TEMPORARY_LETTERS) return false;
    const std::string_view letters = fileName.substr(fileName.size() - SAVE_TEMPORARY_LETTERS);
    const std::string_view marker =
        fileName.substr(fileName.size() - SAVE_TEMPORARY_LETTERS - SAVE_TEMPORARY_MARKER.size(), SAVE_TEMPORARY_MARKER.size());
    return marker == SAVE_TEMPORARY_MARKER && std::all_of(letters.begin(), letters.end(), isTemporaryLetter);
}

bool holdSaveTemporary(int fd) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

int removeAbandonedSaveTemporaries(const std::string& folder) {
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return 0;
    DIR* listing = fdopendir(directory);
    if (listing == nullptr) {
        close(directory);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        if (!isSaveTemporaryName(entry->d_name)) continue;
        // Opened without following a link and without waiting on a FIFO;
        // only a regular file that nobody holds is one a dead save left.
        const int fd = openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && holdSaveTemporary(fd) &&
            unlinkat(directory, entry->d_name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(listing);
    return removed;
}

}  // namespace zap

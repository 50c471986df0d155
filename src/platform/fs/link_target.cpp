/*
 * Follows symbolic links by hand, one readlink at a time, so that a dangling link still yields the
 * name it points to. The walk ends at the first name that is no link or cannot be looked at.
 */
#include "platform/fs/link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace zap {

namespace {

// The kernel gives up on longer chains too.
constexpr int MAX_LINK_HOPS = 40;

}  // namespace

std::string finalLinkTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> target(PATH_MAX);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0) return current;
        // readlink adds no terminating null, so the length bounds the copy.
        const std::string next(target.data(), static_cast<std::size_t>(length));
        const std::size_t slash = current.rfind('/');
        // A relative link counts from the directory holding it: "dir/a" pointing to "b" becomes
        // "dir/b".
        if (next.front() == '/' || slash == std::string::npos) current = next;
        else current = current.substr(0, slash + 1) + next;
    }
    errno = ELOOP;
    return {};
}

}  // namespace zap

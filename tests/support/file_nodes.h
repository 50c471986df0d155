#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zap::testing {

// The kinds of name a file helper may be handed, made in a test's folder.
enum class Node {
    Missing,
    Regular,
    Directory,
    Fifo,
    NullDevice,  // a character device that takes everything
    FullDevice,  // a character device that takes nothing (ENOSPC)
    Socket,
    LinkToRegular,
    LinkToFifo,
    DanglingLink,
    LinkLoop,
};

inline constexpr const char* OLD_CONTENTS = "old contents\n";
// Where links point.
inline constexpr const char* LINK_TARGET = "target";

// A device node of our own, so that a faulty replace can never take the
// machine's /dev/null; where no node can be made (not root, a nodev /tmp),
// a link to the real one: only root could replace that.
inline bool makeCharDevice(const std::filesystem::path& path, unsigned minor, const char* fallback) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        ::unlink(path.c_str());
    }
    if (::geteuid() == 0) return false;
    return ::symlink(fallback, path.c_str()) == 0;
}

inline bool makeSocket(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

// Makes the node at folder/name; false when the machine cannot.
inline bool makeNode(Node node, const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path path = folder / name;
    const std::filesystem::path target = folder / LINK_TARGET;
    switch (node) {
        case Node::Missing: return true;
        case Node::Regular: return static_cast<bool>(std::ofstream(path, std::ios::binary) << OLD_CONTENTS);
        case Node::Directory: return std::filesystem::create_directory(path);
        case Node::Fifo: return ::mkfifo(path.c_str(), 0666) == 0;
        case Node::NullDevice: return makeCharDevice(path, 3, "/dev/null");
        case Node::FullDevice: return makeCharDevice(path, 7, "/dev/full");
        case Node::Socket: return makeSocket(path);
        case Node::LinkToRegular:
            return makeNode(Node::Regular, folder, LINK_TARGET) && ::symlink(LINK_TARGET, path.c_str()) == 0;
        case Node::LinkToFifo:
            return makeNode(Node::Fifo, folder, LINK_TARGET) && ::symlink(LINK_TARGET, path.c_str()) == 0;
        case Node::DanglingLink: return ::symlink(LINK_TARGET, path.c_str()) == 0;
        case Node::LinkLoop:
            return ::symlink(name.c_str(), target.c_str()) == 0 && ::symlink(LINK_TARGET, path.c_str()) == 0;
    }
    return false;
}

inline std::string readNode(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a name is, without following it, and what a regular file holds.
inline std::string describeNode(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "missing";
    if (S_ISLNK(info.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISREG(info.st_mode)) return "file: " + readNode(path);
    if (S_ISDIR(info.st_mode)) return "directory";
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    if (S_ISCHR(info.st_mode)) return "character device";
    if (S_ISSOCK(info.st_mode)) return "socket";
    return "other";
}

}  // namespace zap::testing

/*
 * Decides whether two names lead to one file. sameFile compares device and inode when both exist
 * and otherwise falls back on the names as normalName spells them; the output variants first turn
 * "-" into /dev/stdout, so the same test covers standard output.
 */
#include "platform/fs/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/fs/link_target.h"

namespace zap {

namespace {

std::filesystem::path normalName(const std::string& path) {
    // Links are followed first, since weakly_canonical resolves only the part of a path that
    // exists and would leave a dangling link under its own name.
    const std::string target = finalLinkTarget(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target.empty() ? path : target, error);
    std::filesystem::path name = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : name;
}

std::string nameOfOutput(const std::string& output) { return output == "-" ? "/dev/stdout" : output; }

}  // namespace

bool outputWritesFile(const std::string& output, const std::string& file) { return sameFile(nameOfOutput(output), file); }

bool sameOutput(const std::string& a, const std::string& b) {
    return a == b || sameFile(nameOfOutput(a), nameOfOutput(b));
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat infoA {};
    struct stat infoB {};
    const bool aExists = ::stat(a.c_str(), &infoA) == 0;
    const bool bExists = ::stat(b.c_str(), &infoB) == 0;
    if (aExists && bExists) return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
    return a == b || normalName(a) == normalName(b);
}

}  // namespace zap

#include "platform/pc/parport_device.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace zap {

namespace {

std::optional<int> parportNumber(const std::string& name) {
    constexpr std::string_view prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    int number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number < 0) return std::nullopt;
    return number;
}

// base-addr holds "<base>\t<ecp base>"; the first figure is the one we want.
std::optional<long> firstBaseAddress(const std::filesystem::path& file) {
    std::ifstream in(file);
    long base = -1;
    if (!(in >> base) || base < 0) return std::nullopt;
    return base;
}

}  // namespace

std::optional<int> findParport(const std::string& procRoot, std::uint16_t baseAddress) {
    std::error_code error;
    std::optional<int> found;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, error)) {
        const auto number = parportNumber(entry.path().filename().string());
        if (!number || (found && *found < *number)) continue;
        const auto base = firstBaseAddress(entry.path() / "base-addr");
        if (base && *base == baseAddress) found = number;
    }
    return found;
}

ParportOpening openParport(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return {-1, errno};
    if (::ioctl(fd, PPCLAIM) < 0) {
        const int error = errno;
        ::close(fd);
        return {-1, error};
    }
    return {fd, 0};
}

std::optional<std::uint8_t> readParportStatus(int fd) {
    unsigned char status = 0;
    if (::ioctl(fd, PPRSTATUS, &status) < 0) return std::nullopt;
    return status;
}

void releaseParport(int fd) {
    if (fd < 0) return;
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
}

}  // namespace zap

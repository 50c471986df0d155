#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zap {

// A Linux parport opened through ppdev.
struct ParportTree {
    std::string procRoot = "/proc/sys/dev/parport";
    std::string deviceRoot = "/dev";
};

// The lowest N whose procRoot/parportN/base-addr starts with baseAddress.
std::optional<int> findParport(const std::string& procRoot, std::uint16_t baseAddress);

struct ParportOpening {
    int fd = -1;       // claimed and open, or -1
    int error = 0;     // errno of the open or claim that failed
};
// How long a claim waits for a port someone else holds.
inline constexpr std::chrono::milliseconds PARPORT_CLAIM_WAIT{250};

// Opens the device and claims the port; a port that stays held by someone
// else for PARPORT_CLAIM_WAIT is EBUSY.
ParportOpening openParport(const std::string& devicePath);
// One PPRSTATUS: the raw status register, or nothing when the read fails.
std::optional<std::uint8_t> readParportStatus(int fd);
void releaseParport(int fd);

}  // namespace zap

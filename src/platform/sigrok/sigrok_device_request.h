#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zap {

// An option as NAME=VALUE on a command line.
using SigrokDeviceOption = std::pair<std::string, std::string>;

// "demo:pattern=graycode", "fx2lafw:conn=1.5": a driver and its options,
// each a scan option of the driver (conn, logic_channels, ...) or a device
// setting (pattern, samplerate, ...).
struct SigrokDeviceRequest {
    std::string driver;
    std::vector<SigrokDeviceOption> options;

    // The text it was parsed from, options in their order.
    std::string text() const;
    bool operator==(const SigrokDeviceRequest&) const = default;
};
// False with the reason when the text is not DRIVER[:KEY=VALUE...].
bool parseSigrokDeviceRequest(std::string_view text, SigrokDeviceRequest& request, std::string& problem);

}  // namespace zap

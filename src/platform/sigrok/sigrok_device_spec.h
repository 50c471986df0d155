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
struct SigrokDeviceSpec {
    std::string driver;
    std::vector<SigrokDeviceOption> options;

    // The text it was parsed from, options in their order.
    std::string text() const;
    bool operator==(const SigrokDeviceSpec&) const = default;
};
// False with the reason when the text is not DRIVER[:KEY=VALUE...].
bool parseSigrokDeviceSpec(std::string_view text, SigrokDeviceSpec& spec, std::string& problem);

}  // namespace zap

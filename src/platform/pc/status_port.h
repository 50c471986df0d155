#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/pc/parport_device.h"
#include "platform/pc/pc.h"

namespace zap {

enum class InputSource { parport, simulatorNoPort, simulatorAfterFailure };

// What stands behind one status address: a claimed parport, or the
// simulator and why.
struct InputResolution {
    InputSource source = InputSource::simulatorNoPort;
    std::string devicePath;  // the parport device tried, if any
    int error = 0;           // why it could not be used
    int fd = -1;             // the claimed device
};

InputResolution resolveStatusPort(const ParportTree& tree, std::uint16_t address);

// What the input is, as the menu's input line and the command line say it.
std::string formatInputDescription(const InputResolution& input, std::uint16_t address);

// Closes every port that readStatusPort opened.
void releaseStatusPorts();

}  // namespace zap

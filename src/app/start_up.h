#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/capture.h"
#include "model/capture_settings.h"
#include "model/configuration_file.h"

namespace zap {

// What the program starts with: the input and timer count of the
// configuration (or the defaults), the trigger 0XXX XXXX... of the first
// menu, and the test pattern as a capture: channel 0 toggling every two
// samples over the whole array.
struct StartUpValues {
    std::uint16_t portAddress = 0;
    std::uint16_t timerDivisor = 0;
    std::optional<std::string> channelNamesLine;
    CaptureSettings settings;
    Capture capture;
};

// From the configuration file's values, or none when it could not be opened.
StartUpValues startUpValues(const std::optional<ConfigurationValues>& configuration);

// Reads ZOZUZADA.CFG into the analyzer state's input, timer count and rate;
// without one, says so and waits for a key.
void readConfiguration();

// The start-up values into the analyzer state, with readConfiguration's
// message when there is no configuration file; opens the input.
void startUp();

}  // namespace zap

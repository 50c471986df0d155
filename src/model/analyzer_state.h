#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "model/capture.h"
#include "model/capture_settings.h"
#include "model/channel_names.h"
#include "model/input_choice.h"

namespace zap {

// The program's one record: the input and timer count from the
// configuration, the settings the menu edits for the next capture, and the
// capture the screens show. The sampling handler reads portAddress, hence
// the atomic.
struct AnalyzerState {
    std::atomic<std::uint16_t> portAddress{0};
    std::uint16_t timerDivisor = 0;
    CaptureSettings settings;
    Capture capture;
    // The configuration's names line, kept for the calibration's rewrite.
    std::optional<std::string> channelNamesLine;
    // The input the input screen chose; an empty name is the port of the
    // configuration, as the program has always had.
    InputChoice input;

    ChannelNames channelNames() const {
        return channelNamesLine ? parseChannelNames(*channelNamesLine) : defaultChannelNames();
    }
};

AnalyzerState& analyzerState();

// Back to the all-zero record of process start; for tests only.
void resetAnalyzerStateForTests();

}  // namespace zap

#include "app/start_up.h"

#include <array>

#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "platform/fs/save_temporaries.h"
#include "platform/pc/pc.h"

namespace zap {

StartUpValues startUpValues(const std::optional<ConfigurationValues>& configuration) {
    StartUpValues values;
    CaptureSettings& settings = values.settings;
    settings.triggerDontCare = 0x00FF;
    settings.triggerPattern = 0x00FF;
    settings.triggerHoldClocks = 1;
    settings.clockSelect = 7;
    if (configuration) {
        values.portAddress = configuration->portAddress.value_or(0);
        values.timerDivisor = configuration->timerDivisor.value_or(0);
        values.channelNamesLine = configuration->channelNamesLine;
        // A count of 0 has no rate; the defaults' count keeps every later
        // division and timer program meaningful.
        if (values.timerDivisor == 0) values.timerDivisor = DEFAULT_TIMER_DIVISOR;
    } else {
        values.portAddress = DEFAULT_PORT_ADDRESS;
        values.timerDivisor = DEFAULT_TIMER_DIVISOR;
    }
    settings.clockRate = clockRateForDivisor(values.timerDivisor);
    std::array<std::uint16_t, RING_SIZE> pattern{};
    for (int i = 0; i < RING_SIZE; ++i) pattern[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((i / 2) & 0x1F);
    values.capture = statusLinesCapture(pattern, settings.clockRate, settings.clockSelect);
    values.capture.firstIndex = 1;
    values.capture.lastIndex = 8191;
    return values;
}

namespace {

// The configuration's values into the state; the message and the key when
// there is no file. Returns the values start-up goes on with.
StartUpValues takeConfiguration() {
    const std::optional<ConfigurationValues> configuration = readConfigurationFile(CONFIG_FILE_NAME);
    const StartUpValues values = startUpValues(configuration);
    AnalyzerState& s = analyzerState();
    s.portAddress = values.portAddress;
    s.timerDivisor = values.timerDivisor;
    s.channelNamesLine = values.channelNamesLine;
    s.settings.clockRate = values.settings.clockRate;
    if (!configuration) {
        clearScreen();
        printFormatted("CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY\n");
        getChar();
    }
    return values;
}

}  // namespace

void readConfiguration() { takeConfiguration(); }

void startUp() {
    // Names are taken as typed, so the current folder is where saves go.
    removeAbandonedSaveTemporaries(".");
    const StartUpValues values = takeConfiguration();
    analyzerState().settings = values.settings;
    analyzerState().capture = values.capture;
    selectStatusPort(values.portAddress);
}

}  // namespace zap

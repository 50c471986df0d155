#include "app/start_up.h"

#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"

namespace zap {

StartUpValues startUpValues(const std::optional<ConfigurationValues>& configuration) {
    StartUpValues values;
    Capture& c = values.capture;
    c.triggerDontCare = 0x00FF;
    c.triggerPattern = 0x00FF;
    c.triggerHoldClocks = 1;
    c.clockSelect = 7;
    for (int i = 0; i < RING_SIZE; ++i) c.samples[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((i / 2) & 0x1F);
    c.firstIndex = 1;
    c.lastIndex = 8191;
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
    c.clockRate = clockRateForDivisor(values.timerDivisor);
    updateSamplePeriod(c);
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
    s.capture.clockRate = values.capture.clockRate;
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
    const StartUpValues values = takeConfiguration();
    analyzerState().capture = values.capture;
    selectStatusPort(values.portAddress);
}

}  // namespace zap

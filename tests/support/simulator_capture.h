#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "acquire/acquisition.h"
#include "app/start_up.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"

namespace zap::testing {

// The simulator captured through the real acquisition path at the default
// count, as F1, F3 and F4 would do it.
class SimulatorCaptureTest : public FreshStateTest {
protected:
    TempDir dir;

    void SetUp() override {
        dir.write("ZOZUZADA.CFG", "379\n200\n");
        startUp();
        if (describeInput(0x379).find("simulator") == std::string::npos)
            GTEST_SKIP() << "LPT1 is a real port here (" << describeInput(0x379) << "), not the simulator";
        startPc();
    }
    void TearDown() override { stopPc(); }

    // Trigger XXXX X0XX: channel 2 low is the SPI chip select, so every
    // capture holds a whole transfer and, after it, a whole serial message.
    // Returns whether the timer delivered every sample on time.
    bool captureSpiTransfer(std::int16_t clockCode) {
        state().settings.triggerPattern = 0x0000;
        state().settings.triggerDontCare = 0x00FB;
        state().settings.clockSelect = clockCode;
        updateSamplePeriod(state().settings, state().capture);
        try {
            runAcquisition(state().settings.triggerPattern, state().settings.triggerDontCare, state().settings.clockSelect);
        } catch (const ConsoleClosed&) {
            // The late-sample notice asked for a key once the capture was in.
        }
        return lateTimerDeliveries() == 0;
    }
};

}  // namespace zap::testing

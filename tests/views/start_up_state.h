#pragma once

#include <string>

#include "app/start_up.h"
#include "model/analyzer_state.h"
#include "support/fresh_state.h"

namespace zap::testing {

// The record as start-up leaves it with a timer count of 200: the test
// pattern, the whole array as the capture window, 167.71489 us a sample.
class StartUpStateTest : public FreshStateTest {
protected:
    StartUpStateTest() {
        const StartUpValues values = startUpValues(ConfigurationValues{0x379, 200});
        state().timerDivisor = values.timerDivisor;
        state().capture = values.capture;
    }
    void setRange(int first, int last) {
        state().capture.firstIndex = static_cast<std::int16_t>(first);
        state().capture.lastIndex = static_cast<std::int16_t>(last);
    }
};

// The sample index a listing row shows, from its CLOCK field.
inline int listedIndex(const std::string& row) { return std::stoi(row.substr(0, 5)) + TRIGGER_INDEX; }

}  // namespace zap::testing

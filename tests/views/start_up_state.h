#pragma once

#include <string>

#include "model/analyzer_state.h"
#include "support/fresh_state.h"

namespace zap::testing {

// The record as start-up leaves it with a timer count of 200: the test
// pattern, the whole array as the capture window, 167.71489 us a sample.
class StartUpStateTest : public FreshStateTest {
protected:
    StartUpStateTest() {
        AnalyzerState& s = state();
        s.channelCount = CHANNEL_COUNT;
        s.clockSelect = 7;
        s.timerDivisor = 200;
        s.clockRate = clockRateForDivisor(200);
        recomputeSamplePeriod();
        for (int i = 0; i < RING_SIZE; ++i) s.samples[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((i / 2) & 0x1F);
        s.firstIndex = 1;
        s.lastIndex = 8191;
    }
    void setRange(int first, int last) {
        state().firstIndex = static_cast<std::int16_t>(first);
        state().lastIndex = static_cast<std::int16_t>(last);
    }
};

// The sample index a listing row shows, from its CLOCK field.
inline int listedIndex(const std::string& row) { return std::stoi(row.substr(0, 5)) + TRIGGER_INDEX; }

}  // namespace zap::testing

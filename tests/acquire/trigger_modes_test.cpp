// Hold and pulse-width triggers and the trigger's place among the 8192,
// from the handler's pure test to whole runs of the timer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_engine.h"
#include "acquire/sampler_state.h"
#include "acquire/status_lines.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "platform/pc/signal_simulator.h"
#include "support/fresh_state.h"
#include "support/on_time_capture.h"
#include "support/scripted_port.h"
#include "support/simulator_capture.h"

namespace zap {
namespace {

// Status bytes with these channels high (channel 4 as the port reads it, inverted).
std::uint8_t statusByte(std::uint16_t high) {
    return static_cast<std::uint8_t>(((high & 0x1F) << 3) ^ 0x80);
}

std::vector<std::uint8_t> statusBytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) bytes.push_back(statusByte(w));
    return bytes;
}

// The first sample at which the trigger fires, as the handler tests it from
// the first stored sample on; -1 when none does.
int firstFiring(const TriggerConditions& conditions, std::uint32_t hold, const PulseSamples& pulse,
                const std::vector<std::uint16_t>& words) {
    const TimedTriggerBytes trigger = timedTriggerBytesFor(conditions, hold, pulse);
    TriggerProgress progress;
    std::uint8_t previous = noPreviousSampleFor(trigger.conditions);
    const std::vector<std::uint8_t> bytes = statusBytes(words);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (timedTriggerFires(trigger, progress, previous, bytes[i])) return static_cast<int>(i);
        previous = bytes[i];
    }
    return -1;
}

const TriggerConditions ALL_X = triggerConditionsFor(0xFF, 0xFF);
const TriggerConditions CH0_HIGH = triggerConditionsFor(0x01, 0xFE);
const TriggerConditions CH0_RISING = triggerConditionsFor(0x01, 0xFE, 0x01, 0);
const TriggerConditions CH2_LOW = triggerConditionsFor(0x00, 0xFB);
const PulseSamples NO_PULSE{};

TEST(TimedTrigger, HoldsAndPulsesFireWhereTheyShould) {
    struct Case {
        const char* what;
        TriggerConditions conditions;
        std::uint32_t hold;
        PulseSamples pulse;
        std::vector<std::uint16_t> words;
        int fires;
    };
    const Case cases[] = {
        {"hold 3: not on a 2-sample pulse, on the third of a 3-sample one", CH0_HIGH, 3, NO_PULSE,
         {0, 1, 1, 0, 1, 1, 1, 0}, 6},
        {"hold 2 fires on the 2-sample pulse", CH0_HIGH, 2, NO_PULSE, {0, 1, 1, 0, 1, 1, 1, 0}, 2},
        {"hold 1 is the level trigger", CH0_HIGH, 1, NO_PULSE, {0, 1, 1, 0}, 1},
        {"a hold counts from the first sample", CH0_HIGH, 3, NO_PULSE, {1, 1, 1}, 2},
        {"a rising edge starts the held run", CH0_RISING, 3, NO_PULSE, {1, 1, 1, 1, 0, 1, 1, 1}, 7},
        {"a run that broke starts again", CH0_HIGH, 3, NO_PULSE, {1, 1, 0, 1, 1, 0, 1}, -1},
        {"high shorter than 3: a 2-sample pulse ends at its first low", ALL_X, 1, PulseSamples{0, false, false, 3},
         {0, 1, 1, 1, 0, 1, 1, 0, 0}, 7},
        {"a pulse whose start was not seen does not count", ALL_X, 1, PulseSamples{0, false, false, 3},
         {1, 0, 1, 1, 1, 1, 0}, -1},
        {"high longer than 3: not 3, 4", ALL_X, 1, PulseSamples{0, false, true, 3}, {0, 1, 1, 1, 0, 1, 1, 1, 1, 0}, 9},
        {"low shorter than 2 on channel 4, which the port reads inverted", ALL_X, 1,
         PulseSamples{4, true, false, 2}, {0x10, 0x00, 0x00, 0x10, 0x00, 0x10}, 5},
        {"the levels must hold where the pulse ends", CH2_LOW, 1, PulseSamples{0, false, false, 3},
         {0, 1, 0x04, 0, 1, 0}, 5},
        {"and for the hold's samples up to it", CH2_LOW, 3, PulseSamples{0, false, false, 3}, {0x04, 1, 0, 0, 1, 0}, 5},
        {"a pulse on a channel the port lacks never fires", ALL_X, 1, PulseSamples{5, false, true, 0}, {0, 1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstFiring(c.conditions, c.hold, c.pulse, c.words), c.fires);
    }
}

// With a hold of 1 and no pulse, the step is the one-sample test the
// handler has always made, for every trigger and pair of samples.
TEST(TimedTrigger, HoldOfOneIsTheLevelTriggerExactly) {
    std::mt19937 random(25);
    for (int round = 0; round < 20000; ++round) {
        const auto pattern = static_cast<std::uint16_t>(random() & 0x1F);
        const auto dontCare = static_cast<std::uint16_t>(random() & 0x1F);
        const auto rising = static_cast<std::uint16_t>(random() & 0x1F & ~dontCare);
        const auto falling = static_cast<std::uint16_t>(random() & 0x1F & ~rising & ~dontCare);
        const TriggerConditions conditions = triggerConditionsFor(pattern, dontCare, rising, falling);
        const TimedTriggerBytes timed = timedTriggerBytesFor(conditions, 1, NO_PULSE);
        ASSERT_FALSE(isTimed(timed));
        const auto previous = static_cast<std::uint8_t>(random());
        const auto current = static_cast<std::uint8_t>(random());
        TriggerProgress progress;
        ASSERT_EQ(timedTriggerFires(timed, progress, previous, current), triggerFires(timed.conditions, previous, current))
            << round;
    }
}

TEST(TimerTriggerPlace, TheShareOfTheRingWithThePortsOwnAtTheDefault) {
    const std::pair<int, SampleIndex> cases[] = {{50, 4094}, {10, 819}, {90, 7372}, {0, 1}, {100, 8190}, {25, 2048}};
    for (const auto& [percent, index] : cases) EXPECT_EQ(timerTriggerIndexFor(percent), index) << percent;
}

constexpr std::uint16_t FAST_TIMER_DIVISOR = 40;

class TriggerModesTest : public testing::FreshStateTest {
protected:
    TriggerModesTest() {
        startPc();
        state().portAddress = LPT1_STATUS_ADDRESS;
        state().timerDivisor = FAST_TIMER_DIVISOR;
        state().settings.clockSelect = 7;
        state().settings.triggerPattern = 0x01;
        state().settings.triggerDontCare = 0xFE;
    }
    ~TriggerModesTest() override { useRealPorts(); }

    void run() {
        try {
            runAcquisition(state().settings.triggerPattern, state().settings.triggerDontCare, state().settings.clockSelect);
        } catch (const ConsoleClosed&) {
            // A late-sample notice waited for a key.
        }
    }
};

// 9000 samples before the trigger (the ring wraps), channel 0 off but for
// a 2-sample pulse at 5000, then the 3-sample pulse whose last sample is the
// held trigger; after it samples that count the place from it.
std::vector<std::uint8_t> holdScript() {
    std::vector<std::uint16_t> words(9000, 0x02);
    words[5000] = words[5001] = 0x03;
    words[8997] = words[8998] = words[8999] = 0x03;
    for (int i = 1; i <= 8200; ++i) words.push_back(static_cast<std::uint16_t>((i % 16) << 1));
    return statusBytes(words);
}

TEST_F(TriggerModesTest, HoldThreeFiresOnTheThreeSamplePulseAtEveryTriggerPlace) {
    state().settings.triggerHoldClocks = 3;
    const std::vector<std::uint8_t> script = holdScript();
    // The trigger byte's place in the script.
    constexpr std::size_t TRIGGER_BYTE = 8999;
    const std::pair<int, SampleIndex> places[] = {{50, 4094}, {10, 819}, {90, 7372}, {100, 8190}};
    for (const auto& [percent, index] : places) {
        SCOPED_TRACE(percent);
        state().input.pretriggerPercent = percent;
        useScriptedPortForCapture(script);
        run();
        const Capture& c = state().capture;
        EXPECT_EQ(c.clockOrigin, index);
        EXPECT_EQ(c.triggerIndex(), index);
        EXPECT_EQ(c.firstIndex, 1);
        EXPECT_EQ(c.lastIndex, 8190);
        for (SampleIndex i = c.firstIndex; i <= c.lastIndex; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(TRIGGER_BYTE) + (i - index);
            ASSERT_EQ(c.sample(i), sampleWordFor(script[static_cast<std::size_t>(at)])) << i;
        }
        // The listing counts from the trigger: negative before it.
        EXPECT_LT(c.timeOf(c.firstIndex), 0.0);
        EXPECT_EQ(c.clockOf(index), 0);
    }
}

TEST_F(TriggerModesTest, PulseShorterThanThreeSamplesOnThePort) {
    state().settings.triggerDontCare = 0xFF;
    state().settings.pulse = PulseTrigger{0, false, false, 3, false};
    // Pulses of 4, 3 and 2 samples: the 2-sample one ends at byte 14.
    std::vector<std::uint16_t> words{0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0};
    for (int i = 0; i < 5000; ++i) words.push_back(0);
    useScriptedPortForCapture(statusBytes(words));
    run();
    const Capture& c = state().capture;
    EXPECT_EQ(c.firstIndex, TRIGGER_INDEX - 14);
    EXPECT_EQ(c.sample(TRIGGER_INDEX) & 1, 0);
    EXPECT_EQ(c.sample(TRIGGER_INDEX - 1) & 1, 1);
    EXPECT_EQ(c.sample(TRIGGER_INDEX - 2) & 1, 1);
    EXPECT_EQ(c.sample(TRIGGER_INDEX - 3) & 1, 0);
}

// The simulator's MOSI (channel 1) is high in pulses of two classes in
// each SPI transfer: one 2 ms bit cell (the 1s of 0x5AC3 standing alone)
// and two cells, 4 ms. High shorter than 3 ms finds the short class and
// longer than 3 ms the long one. At the default clock (167.7 us) a 2 ms
// pulse is 12 samples and a 4 ms one 24.
TEST_F(TriggerModesTest, SimulatorPulseWidthFindsTheShortClassAndNotTheLongOne) {
    if (describeInput(LPT1_STATUS_ADDRESS).find("simulator") == std::string::npos)
        GTEST_SKIP() << "LPT1 is a real port here (" << describeInput(LPT1_STATUS_ADDRESS) << "), not the simulator";
    state().timerDivisor = 200;
    state().settings.triggerDontCare = 0xFF;
    struct Case {
        const char* width;
        int shortest, longest;
    };
    for (const Case& c : {Case{"H<3ms", 9, 15}, Case{"H>3ms", 21, 27}}) {
        SCOPED_TRACE(c.width);
        state().settings.pulse = *parsePulseWidth(c.width, 1);
        // A few late deliveries move an edge by a sample; many can hide a pulse.
        bool onTime = false;
        for (int attempt = 0; attempt < 6 && !onTime; ++attempt) {
            run();
            onTime = state().capture.late.count <= 8;
            const Capture& capture = state().capture;
            ASSERT_EQ(capture.sample(TRIGGER_INDEX) & 0x02, 0) << "the pulse has ended at the trigger";
            int length = 0;
            while (length < 100 && (capture.sample(TRIGGER_INDEX - 1 - length) & 0x02) != 0) ++length;
            if (!onTime) continue;
            EXPECT_GE(length, c.shortest);
            EXPECT_LE(length, c.longest);
            // Chip select is low in the transfer.
            EXPECT_EQ(capture.sample(TRIGGER_INDEX) & 0x04, 0);
        }
        if (!onTime) ZAP_NO_CAPTURE_ON_TIME("every capture had more than 8 late samples on this loaded machine");
    }
}

}  // namespace
}  // namespace zap

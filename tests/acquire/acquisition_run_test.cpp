#include "acquire/sampler_state.h"
#include "acquire/acquisition.h"

#include <gtest/gtest.h>

#include "support/capture_words.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "acquire/acquisition_engine.h"
#include "acquire/sampling_handler.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "support/scripted_port.h"
#include "platform/pc/serial_decoder.h"
#include "platform/pc/signal_simulator.h"
#include "model/setting_texts.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"
#include "support/on_time_capture.h"

namespace zap {
namespace {

// Fast enough that a 24,000-sample capture takes under a second, slow
// enough for a sanitizer build to keep up.
constexpr std::uint16_t FAST_TIMER_DIVISOR = 40;

// Trigger: channel 0 = 1, the rest don't care; status bit 3 set.
constexpr std::uint16_t PATTERN = 0x0001;
constexpr std::uint16_t DONT_CARE = 0x001E;

class AcquisitionRunTest : public testing::FreshStateTest {
protected:
    AcquisitionRunTest() {
        startPc();
        state().portAddress = LPT1_STATUS_ADDRESS;
        state().timerDivisor = FAST_TIMER_DIVISOR;
        state().settings.clockSelect = 7;
        state().settings.clockRate = clockRateForDivisor(FAST_TIMER_DIVISOR);
        state().capture.firstIndex = 1;
        state().capture.lastIndex = 8191;
    }
    ~AcquisitionRunTest() override {
        useRealPorts();
        useParportTree("/proc/sys/dev/parport", "/dev");
    }

    // A run can end by waiting for a key over late samples; in a test with
    // no key left that wait ends the console instead.
    void run(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode) {
        try {
            runAcquisition(pattern, dontCare, clockCode);
        } catch (const ConsoleClosed&) {
            // So can a run stopped by a key before its trigger.
            const std::string text = textScreen().text();
            ASSERT_TRUE(text.find("SAMPLES LATE - TIMES MAY BE OFF - PRESS ANY KEY") != std::string::npos ||
                        text.find("STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY") != std::string::npos);
        }
    }
    std::string screenText() const { return textScreen().text(); }
};

// k bytes that do not match, the trigger byte, then 4096 and more; channel 4
// (bit 7) is 0 in the trigger byte, so its sample has bit 4 set.
std::vector<std::uint8_t> scriptWithTriggerAfter(int k) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < k; ++i) bytes.push_back(static_cast<std::uint8_t>(((i % 16) << 4) | 0x07));
    bytes.push_back(0x08);
    for (int j = 0; j < POST_TRIGGER_SAMPLES + 200; ++j) bytes.push_back(static_cast<std::uint8_t>(((j * 7) % 32) << 3));
    return bytes;
}

TEST_F(AcquisitionRunTest, TriggerLandsAt4094WhateverPrecededIt) {
    const InterruptHandler timerHandlerBefore = getVector(TIMER_VECTOR);
    struct Case {
        int k;
        std::int16_t firstIndex;
        bool wrapped;
    };
    for (const Case& c : {Case{0, 4094, false}, Case{4093, 1, false}, Case{4094, 0, false}, Case{4095, 1, true},
                          Case{20000, 1, true}}) {
        SCOPED_TRACE(c.k);
        const auto script = scriptWithTriggerAfter(c.k);
        useScriptedPortForCapture(script);
        run(PATTERN, DONT_CARE, 7);
        AnalyzerState& s = state();
        EXPECT_EQ(s.capture.firstIndex, c.firstIndex);
        EXPECT_EQ(s.capture.lastIndex, 8190);
        EXPECT_EQ(samplerState().ringWrapped.load() != 0, c.wrapped);
        EXPECT_EQ(samplerState().capturing.load(), 0);
        EXPECT_EQ(s.capture.sample(TRIGGER_INDEX), 0x11);
        const auto k = static_cast<std::size_t>(c.k);
        EXPECT_EQ(s.capture.sample(8190), sampleWordFor(script[k + POST_TRIGGER_SAMPLES]));
        // Every valid entry is the script's byte at its distance from the trigger.
        for (SampleIndex i = s.capture.firstIndex; i <= 8190; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(k) + (i - TRIGGER_INDEX);
            ASSERT_EQ(s.capture.sample(i), sampleWordFor(script[static_cast<std::size_t>(at)])) << i;
        }
        for (const std::uint16_t word : testing::wordsOf(s.capture)) ASSERT_LE(word, 31);
        EXPECT_EQ(getVector(TIMER_VECTOR), timerHandlerBefore);
        EXPECT_EQ(currentTimerPeriodNanoseconds(), timerPeriodNanoseconds(0));
        EXPECT_NE(screenText().find("ACQUISITION COMPLETE LOADING DATA"), std::string::npos);
    }
}

TEST_F(AcquisitionRunTest, HeadingShowsTheTriggerAndTheRateTheTimerRuns) {
    // As a data-file load can leave it: another machine's rate.
    state().settings.clockRate = 0.5f;
    state().capture.timeBase = TimeBase::ofTimerPeriod(4.0f);
    useScriptedPortForCapture(scriptWithTriggerAfter(0));
    run(PATTERN, DONT_CARE, 7);
    EXPECT_FLOAT_EQ(state().settings.clockRate, clockRateForDivisor(FAST_TIMER_DIVISOR));
    EXPECT_FLOAT_EQ(state().capture.timeBase.timerPeriod(), static_cast<float>(1.0 / state().settings.clockRate) * 2.0f);
    std::array<char, CLOCK_TEXT_SIZE> clock{};
    const std::string heading = "ACQUIRING DATA with TRIGGER - 000X XXX1  and CLOCK - " + std::string(clockText(7, state().settings.clockRate, clock));
    EXPECT_EQ(textScreen().rowText(2), heading.substr(0, 80));
}

TEST_F(AcquisitionRunTest, KeyAlreadyWaitingEndsTheWaitAndIsConsumed) {
    const auto script = scriptWithTriggerAfter(50000);
    useScriptedPortForCapture(script);
    console.key(keyWordForChar('q'));
    run(PATTERN, DONT_CARE, 7);
    AnalyzerState& s = state();
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(s.capture.lastIndex, 8190);
    // Few or no samples: the valid range is narrow or empty (8191).
    EXPECT_EQ(s.capture.firstIndex, firstIndexAfterCapture(samplerState().ringIndex.load(), samplerState().ringWrapped.load() != 0));
    EXPECT_GT(s.capture.firstIndex, 4094);
    EXPECT_EQ(samplerState().capturing.load(), 1) << "a key leaves capturing as it was";
    EXPECT_EQ(samplerState().triggered.load(), 0);
    for (const std::uint16_t word : testing::wordsOf(s.capture)) ASSERT_LE(word, 31);
}

TEST_F(AcquisitionRunTest, ClockCodeOutsideThreeToSevenUsesTheDivisorItself) {
    // x16 would not fit the timer and be refused; x1 runs.
    state().timerDivisor = 4097;
    useScriptedPortForCapture(scriptWithTriggerAfter(0));
    console.key(keyWordForChar('q'));
    run(PATTERN, DONT_CARE, 9);
    EXPECT_NE(screenText().find("ACQUIRING DATA"), std::string::npos);
    EXPECT_EQ(state().capture.lastIndex, 8190);
}

TEST_F(AcquisitionRunTest, CountThatDoesNotFitSixteenBitsIsRefusedAndChangesNothing) {
    state().timerDivisor = 4097;
    state().settings.clockRate = 0.25f;
    state().capture.timeBase = TimeBase::ofTimerPeriod(8.0f);
    const auto samplesBefore = testing::wordsOf(state().capture);
    const InterruptHandler timerHandler = getVector(TIMER_VECTOR);
    console.key(keyWordForChar(' '));
    run(PATTERN, DONT_CARE, 3);
    EXPECT_NE(screenText().find("TIMER COUNT 65552 TOO LARGE FOR THIS CLOCK - PRESS ANY KEY"), std::string::npos);
    EXPECT_EQ(screenText().find("ACQUIRING"), std::string::npos);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(testing::wordsOf(state().capture), samplesBefore);
    EXPECT_EQ(state().capture.firstIndex, 1);
    EXPECT_EQ(state().capture.lastIndex, 8191);
    EXPECT_FLOAT_EQ(state().settings.clockRate, 0.25f);
    EXPECT_FLOAT_EQ(state().capture.timeBase.timerPeriod(), 8.0f);
    EXPECT_EQ(getVector(TIMER_VECTOR), timerHandler);
}

TEST_F(AcquisitionRunTest, KeyBeforeTheTriggerSaysSoAndTheCaptureRemembersIt) {
    useScriptedPortForCapture(std::vector<std::uint8_t>{0x07});
    console.key(keyWordForChar('q')).key(keyWordForChar(' '));
    run(PATTERN, DONT_CARE, 7);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_TRUE(state().capture.noTrigger);
    EXPECT_EQ(textScreen().rowText(3), "ACQUISITION COMPLETE LOADING DATA");
    EXPECT_EQ(textScreen().rowText(4), "STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY");

    // A run that triggers clears it again.
    useScriptedPortForCapture(scriptWithTriggerAfter(0));
    run(PATTERN, DONT_CARE, 7);
    EXPECT_FALSE(state().capture.noTrigger);
    EXPECT_EQ(textScreen().rowText(3), "ACQUISITION COMPLETE LOADING DATA");
}

TEST(AcquisitionStatusText, WaitingThenTriggered) {
    struct Case {
        AcquisitionProgress progress;
        const char* text;
    };
    const Case cases[] = {
        {{false, 0, 0}, "WAITING FOR TRIGGER    0.0 s - ANY KEY STOPS"},
        {{false, 0, 12'340'000'000}, "WAITING FOR TRIGGER   12.3 s - ANY KEY STOPS"},
        {{false, 0, 123'456'000'000'000}, "WAITING FOR TRIGGER 123456.0 s - ANY KEY STOPS"},
        {{true, 0, 5'000'000'000}, "TRIGGERED -    0 OF 4096 SAMPLES"},
        {{true, 4095, 5'000'000'000}, "TRIGGERED - 4095 OF 4096 SAMPLES"},
    };
    for (const Case& c : cases) {
        std::array<char, ACQUISITION_STATUS_SIZE> buffer{};
        EXPECT_STREQ(acquisitionStatusText(c.progress, buffer), c.text);
    }
}

// The scripted bytes, with one read that holds the timer thread up for 3 ms.
class StallingSource : public StatusSource {
public:
    StallingSource(std::vector<std::uint8_t> bytes, std::size_t stallAt) : bytes_(std::move(bytes)), stallAt_(stallAt) {}
    std::uint8_t read() override {
        if (samplerState().capturing.load(std::memory_order_acquire) == 0) return bytes_[std::min(reads_, bytes_.size() - 1)];
        const std::size_t n = reads_++;
        if (n == stallAt_) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return bytes_[std::min(n, bytes_.size() - 1)];
    }
    std::string description() const override { return "input: stalling script"; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t stallAt_;
    std::size_t reads_ = 0;
};

TEST_F(AcquisitionRunTest, LateCountHoldsOnlyTheKeptSamples) {
    struct Case {
        const char* what;
        int triggerAfter;
        std::size_t stallAt;
        bool stallKept;
    };
    // 3 ms at 33.5 us a sample makes tens of deliveries late in a row.
    for (const Case& c : {Case{"stall long before the kept samples", 20000, 100, false},
                          Case{"stall among the samples after the trigger", 0, 200, true}}) {
        SCOPED_TRACE(c.what);
        overrideStatusSource(std::make_unique<StallingSource>(scriptWithTriggerAfter(c.triggerAfter), c.stallAt));
        run(PATTERN, DONT_CARE, 7);
        const Capture& capture = state().capture;
        EXPECT_EQ(capture.late.count, capture.late.marks.size());
        for (int i = 0; i < capture.firstIndex; ++i) ASSERT_FALSE(capture.late.contains(i));
        ASSERT_FALSE(capture.late.contains(8191));
        if (c.stallKept) {
            // The marks stand on the samples stored right after the stall.
            int marked = 0;
            for (int i = TRIGGER_INDEX + 200; i < TRIGGER_INDEX + 400; ++i) marked += capture.late.contains(i) ? 1 : 0;
            EXPECT_GE(marked, 10);
            if (capture.late.count != 0) {
                EXPECT_NE(screenText().find(std::to_string(capture.late.count) + " SAMPLES LATE - TIMES MAY BE OFF"),
                          std::string::npos);
            }
        } else {
            EXPECT_GE(lateTimerDeliveries(), capture.late.count + 10u);
        }
    }
}

// Counts the reads a handler makes while capturing is set and the timer still
// runs at the schedule before the run's (count 1 here).
class ArmingWatchSource : public StatusSource {
public:
    std::uint8_t read() override {
        if (samplerState().capturing.load(std::memory_order_acquire) != 0 &&
            currentTimerPeriodNanoseconds() == timerPeriodNanoseconds(1))
            beforeArming_.fetch_add(1, std::memory_order_relaxed);
        return 0x07;
    }
    std::string description() const override { return "input: arming watch"; }
    static int beforeArming() { return beforeArming_.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<int> beforeArming_{0};
};

std::atomic<int> endedInterrupts{0};
void endingInterrupt() {
    endedInterrupts.fetch_add(1, std::memory_order_relaxed);
    endOfInterrupt();
}

// A run stopped by a key leaves capturing set, as a calibration does; the
// next run's handler must not store what it reads before that run is armed
// (nor judge its late marks against the last run's count). The timer already
// delivers back to back when the handler goes in, so a delivery falls between
// the install and the arming every time that window is open.
TEST_F(AcquisitionRunTest, ARunAfterAKeyStopStoresNothingBeforeItIsArmed) {
    overrideStatusSource(std::make_unique<ArmingWatchSource>());
    const InterruptHandler timerHandler = getVector(TIMER_VECTOR);
    Capture capture;
    for (int run = 0; run < 200; ++run) {
        setVector(TIMER_VECTOR, endingInterrupt);
        setTimerCount(1);
        endedInterrupts = 0;
        while (endedInterrupts.load(std::memory_order_relaxed) < 100) std::this_thread::yield();
        const AcquisitionEnd end =
            acquireSamples(TriggerConditions{}, FAST_TIMER_DIVISOR, capture, [](const AcquisitionProgress&) { return false; });
        ASSERT_EQ(end, AcquisitionEnd::StoppedBeforeTrigger);
        ASSERT_EQ(samplerState().capturing.load(), 1) << "a key leaves capturing as it was";
        setVector(TIMER_VECTOR, timerHandler);
    }
    restoreTickRate();
    EXPECT_EQ(ArmingWatchSource::beforeArming(), 0);
}

std::vector<bool> channel(std::span<const std::uint16_t> samples, int k) {
    std::vector<bool> line;
    for (const std::uint16_t word : samples) line.push_back(((word >> k) & 1) != 0);
    return line;
}

TEST_F(AcquisitionRunTest, SimulatorCaptureAtTheDefaultClockHoldsTheSerialMessage) {
    // An empty parport tree: the simulator whatever the machine has.
    const testing::TempDir tree;
    useParportTree((tree.path() / "proc").string(), (tree.path() / "dev").string());
    useRealPorts();
    state().timerDivisor = 200;
    // Serial bits 3.3 ms long do not survive a capture the machine held off
    // for milliseconds (as a loaded CI host can); such a capture says so with
    // its late count, and only an on-time one must decode. A shared host
    // delays a sample now and then, so it gets a good many tries.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Start the capture a quarter period in, so the 0.69 s window holds a
        // whole message (a capture starting in the first 0.18 s of a period
        // holds its tail and the next one's head).
        setSimulatorStartForTests(monotonicNanoseconds() - 250'000'000);
        run(0x00FF, 0x00FF, 7);
        AnalyzerState& s = state();
        ASSERT_EQ(s.capture.firstIndex, 4094);
        const std::vector<std::uint16_t> words = testing::wordsOf(s.capture);
        const std::span<const std::uint16_t> window(words.data() + TRIGGER_INDEX, 8190 - TRIGGER_INDEX + 1);
        const double samplesPerBit = TIMER_INPUT_HZ / 200 / SIMULATOR_BAUD;
        const std::string serial = testing::decodeSerial(channel(window, 3), samplesPerBit);
        const std::string spi = testing::decodeSpi(channel(window, 0), channel(window, 1), channel(window, 2));
        // A few late samples seldom break a 3.3 ms bit; a capture they broke is taken again.
        const bool decoded = serial.find("HELLO ZAP\r\n") != std::string::npos && spi.find("\x5A\xC3") != std::string::npos;
        if (!decoded && s.capture.late.count != 0) continue;
        EXPECT_NE(serial.find("HELLO ZAP\r\n"), std::string::npos) << serial;
        EXPECT_NE(spi.find("\x5A\xC3"), std::string::npos);
        return;
    }
    ZAP_NO_CAPTURE_ON_TIME("every capture had late samples on this loaded machine");
}

}  // namespace
}  // namespace zap

namespace zap {
namespace {

// A terminal that has gone away: every look for a key ends the console.
class VanishedConsole : public ScriptedConsole {
public:
    std::optional<KeyWord> nextKey(bool) override { throw ConsoleClosed(); }
};

TEST_F(AcquisitionRunTest, TerminalGoneMidCaptureGivesTheTimerBack) {
    const InterruptHandler timerHandlerBefore = getVector(TIMER_VECTOR);
    VanishedConsole vanished;
    useScriptedPortForCapture(std::vector<std::uint8_t>{0x07});
    EXPECT_THROW(runAcquisition(PATTERN, DONT_CARE, 7), ConsoleClosed);
    EXPECT_EQ(getVector(TIMER_VECTOR), timerHandlerBefore);
    EXPECT_EQ(currentTimerPeriodNanoseconds(), timerPeriodNanoseconds(0));
}

}  // namespace
}  // namespace zap

// Back-to-back acquisitions from a scripted port, with the trigger at random
// distances and some runs ended by a key at a random moment: every run
// leaves exactly the bytes the port gave, unrolled so that the trigger sits
// at TRIGGER_INDEX and the newest sample at 8190.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "acquire/sampler_state.h"
#include "acquire/acquisition.h"
#include "acquire/trigger.h"
#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "platform/console/console_driver.h"
#include "platform/pc/pc.h"
#include "support/capture_words.h"
#include "support/scripted_port.h"

namespace zap {
namespace {

constexpr int RUNS = 1000;
// About 100 kHz: quick runs; late deliveries only slow a run, the bytes
// the port gives are the same.
constexpr std::uint16_t SOAK_TIMER_DIVISOR = 12;
constexpr int LONGEST_TRIGGER_DISTANCE = 9000;
constexpr int LONGEST_KEY_DELAY = 12000;

// The user presses a key once the port has answered a given number of
// reads; any later wait (the late-samples notice) gets a key at once.
class KeyAfterReadsConsole : public ConsoleDriver {
public:
    KeyAfterReadsConsole() {
        resetConsoleInput();
        setConsoleDriver(this);
    }
    ~KeyAfterReadsConsole() override {
        setConsoleDriver(nullptr);
        resetConsoleInput();
    }
    void pressAfter(std::optional<std::size_t> reads) { pressAfterReads_ = reads; }
    int waits() const { return waits_; }

    void present(const TextScreen&, PicturePresenter*) override {}
    std::optional<PictureCaps> pictureCaps() override { return std::nullopt; }
    std::optional<KeyWord> nextKey(bool wait) override {
        if (wait) {
            ++waits_;
            return keyWordForChar(' ');
        }
        if (pressAfterReads_ && scriptedPortReads() >= *pressAfterReads_) {
            pressAfterReads_.reset();
            return keyWordForChar('q');
        }
        return std::nullopt;
    }

private:
    std::optional<std::size_t> pressAfterReads_;
    int waits_ = 0;
};

struct Trigger {
    std::uint16_t pattern;
    std::uint16_t dontCare;
    std::uint8_t maskByte;
    std::uint8_t valueByte;

    bool matches(std::uint8_t byte) const { return (byte & maskByte) == valueByte; }
};

// Any trigger with at least one channel that is not X, so that bytes that
// do not match it exist.
Trigger randomTrigger(std::mt19937& random) {
    Trigger t{};
    do {
        t.pattern = static_cast<std::uint16_t>(random() & 0x1F);
        t.dontCare = static_cast<std::uint16_t>(random() & 0x1F);
    } while (t.dontCare == 0x1F);
    t.pattern &= static_cast<std::uint16_t>(~t.dontCare);
    t.maskByte = triggerMaskByteFor(t.dontCare);
    t.valueByte = triggerValueByteFor(t.pattern, t.maskByte);
    return t;
}

std::uint8_t byteNotMatching(const Trigger& t, std::mt19937& random) {
    for (;;) {
        const auto byte = static_cast<std::uint8_t>(random());
        if (!t.matches(byte)) return byte;
    }
}

std::uint8_t byteMatching(const Trigger& t, std::mt19937& random) {
    return static_cast<std::uint8_t>((static_cast<std::uint8_t>(random()) & ~t.maskByte) | t.valueByte);
}

struct ScriptedRun {
    Trigger trigger;
    std::vector<std::uint8_t> script;
    std::optional<std::size_t> triggerAt;  // script index of the first matching byte
    std::optional<std::size_t> keyAfterReads;
};

ScriptedRun randomRun(std::mt19937& random) {
    ScriptedRun run;
    run.trigger = randomTrigger(random);
    const bool endedByKey = random() % 4 == 0;
    const bool hasTrigger = !endedByKey || random() % 2 == 0;
    if (endedByKey) run.keyAfterReads = random() % (LONGEST_KEY_DELAY + 1);
    const std::size_t before = hasTrigger ? random() % (LONGEST_TRIGGER_DISTANCE + 1)
                                          : LONGEST_KEY_DELAY + 2 * RING_SIZE;
    for (std::size_t i = 0; i < before; ++i) run.script.push_back(byteNotMatching(run.trigger, random));
    if (hasTrigger) {
        run.triggerAt = run.script.size();
        run.script.push_back(byteMatching(run.trigger, random));
        for (int i = 0; i < POST_TRIGGER_SAMPLES + 64; ++i) run.script.push_back(static_cast<std::uint8_t>(random()));
    }
    return run;
}

// What is wrong with the valid range after the run, or nothing: it must be
// the port's bytes, in order, ending with the last one stored.
std::string checkUnrolling(const ScriptedRun& run, std::size_t readsAtEnd, const AnalyzerState& s) {
    char text[200];
    if (s.capture.lastIndex != 8190) return "lastIndex " + std::to_string(s.capture.lastIndex);
    const bool wrapped = samplerState().ringWrapped.load() != 0;
    if (s.capture.firstIndex != firstIndexAfterCapture(samplerState().ringIndex.load(), wrapped)) return "firstIndex does not follow the ring";
    for (const std::uint16_t word : testing::wordsOf(s.capture))
        if (word > 0x1F) return "a sample word with bits above the five channels";
    const std::size_t length = static_cast<std::size_t>(8190 - s.capture.firstIndex + 1);
    const bool byKey = samplerState().capturing.load() != 0;
    if (length == 0) return byKey ? "" : "a capture that ended by itself stored nothing";

    // The port moves on only while the capture stores. A key leaves
    // capturing set, so every read until the handler is gone is stored; a
    // trigger stops the storing 4096 samples after it.
    std::size_t newest = readsAtEnd - 1;
    if (!byKey) {
        if (!run.triggerAt || samplerState().triggered.load() == 0) return "the capture ended without a trigger or a key";
        newest = *run.triggerAt + POST_TRIGGER_SAMPLES;
    }
    if (readsAtEnd < length || newest + 1 < length) return "more samples than the port gave";
    bool same = true;
    for (std::size_t j = 0; j < length && same; ++j)
        same = s.capture.sample(8190 - static_cast<SampleIndex>(j)) == sampleWordFor(run.script[std::min(newest - j, run.script.size() - 1)]);
    if (same) {
        const std::size_t oldest = newest + 1 - length;
        if (!wrapped && oldest != 0) {
            std::snprintf(text, sizeof text, "the first %zu bytes of the port are missing", oldest);
            return text;
        }
        if (!byKey && s.capture.sample(TRIGGER_INDEX) != sampleWordFor(run.script[*run.triggerAt]))
            return "the trigger sample is not at TRIGGER_INDEX";
        return "";
    }
    std::snprintf(text, sizeof text, "samples %lld..8190 are not the port's bytes (%s, %zu reads, trigger at %lld)",
                  static_cast<long long>(s.capture.firstIndex), byKey ? "ended by a key" : "triggered", readsAtEnd,
                  run.triggerAt ? static_cast<long long>(*run.triggerAt) : -1LL);
    return text;
}

TEST(AcquisitionSoak, BackToBackCapturesUnrollExactly) {
    resetAnalyzerStateForTests();
    KeyAfterReadsConsole console;
    startPc();
    AnalyzerState& s = analyzerState();
    s.portAddress = LPT1_STATUS_ADDRESS;
    s.timerDivisor = SOAK_TIMER_DIVISOR;
    s.settings.clockSelect = 7;

    std::mt19937 random(4094);
    int triggered = 0;
    int endedByKey = 0;
    int wrappedRuns = 0;
    long long samplesChecked = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < RUNS; ++n) {
        const ScriptedRun run = randomRun(random);
        useScriptedPortForCapture(run.script);
        console.pressAfter(run.keyAfterReads);
        runAcquisition(run.trigger.pattern, run.trigger.dontCare, 7);
        const std::string problem = checkUnrolling(run, scriptedPortReads(), s);
        ASSERT_EQ(problem, "") << "run " << n;
        if (samplerState().capturing.load() != 0) ++endedByKey;
        else ++triggered;
        wrappedRuns += samplerState().ringWrapped.load() != 0;
        samplesChecked += 8190 - s.capture.firstIndex + 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    useRealPorts();
    stopPc();
    std::printf("acquisition soak: %d runs (%d triggered, %d ended by a key, %d wrapped the ring), %lld samples checked, "
                "%d late-sample notices, in %.1f s\n",
                RUNS, triggered, endedByKey, wrappedRuns, samplesChecked, console.waits(), seconds);
    resetAnalyzerStateForTests();
}

}  // namespace
}  // namespace zap

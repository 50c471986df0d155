// Runs on libsigrok's demo driver: a real driver and session thread with
// made-up, deterministic signals.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "acquire/input_kinds.h"
#include "acquire/stream_acquisition.h"
#include "platform/sigrok/sigrok_devices.h"
#include "platform/sigrok/sigrok_library.h"

namespace zap {
namespace {

#define ZAP_REQUIRE_SIGROK()                                                           \
    do {                                                                               \
        if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no demo device"; \
    } while (false)

std::uint8_t graycode(std::int64_t streamIndex) {
    // The demo counts from 1, over its channels' width, and sends each
    // count as its Gray code.
    const auto n = static_cast<std::uint64_t>(streamIndex + 1) & 0xFF;
    return static_cast<std::uint8_t>((n ^ (n >> 1)) & 0xFF);
}

StreamOutcome capture(const std::string& name, std::uint64_t rate, std::int64_t depth, int percent,
                      const TriggerConditions& trigger, const AcquisitionPoll& poll) {
    std::string problem;
    std::unique_ptr<StreamSource> source = sigrokDeviceInput().open(name, problem);
    EXPECT_NE(source, nullptr) << problem;
    if (source == nullptr) return {};
    StreamCaptureRequest request;
    request.depth = depth;
    request.pretriggerPercent = percent;
    request.trigger = trigger;
    return acquireStream(*source, rate, request, poll);
}

bool keepGoing(const AcquisitionProgress&) { return true; }

TEST(SigrokDemoAcquisition, RisingEdgeOfD0AtThePretriggerShare) {
    ZAP_REQUIRE_SIGROK();
    // XXXX XXXR: channel 0 rising.
    const StreamOutcome outcome =
        capture("sigrok:demo:pattern=graycode", 1'000'000, 200'000, 25, triggerConditionsFor(0xFF, 0xFE, 0x01, 0), keepGoing);
    ASSERT_EQ(outcome.end, StreamEnd::Complete) << outcome.problem;
    const Capture& c = *outcome.capture;
    EXPECT_EQ(c.sampleCount(), 200'000);
    EXPECT_EQ(c.triggerIndex(), 50'000);
    EXPECT_EQ(c.timeBase, TimeBase::ofRate(1'000'000));
    EXPECT_EQ(c.channelCount, 8);
    EXPECT_EQ(c.channelNames, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}));
    // Sample 50,000 is a rising edge of D0 and no sample from 50,000 on before it is.
    EXPECT_EQ(c.sample(50'000) & 1, 1);
    EXPECT_EQ(c.sample(49'999) & 1, 0);
    // The graycode of the stream from its first sample: the capture is
    // exactly the first 200,000 samples the device sent.
    for (SampleIndex i = 0; i < c.sampleCount(); ++i) ASSERT_EQ(c.sample(i), graycode(i)) << i;
    EXPECT_FALSE(c.late.any());
}

// The graycode's D0 is high in runs of 2 and D1 in runs of 4: a hold of 3
// on D0 never fires where a hold of 2 does, and a high pulse on D1 is
// shorter than 5 samples and never shorter than 4.
TEST(SigrokDemoAcquisition, HoldAndPulseWidthOverTheGraycode) {
    ZAP_REQUIRE_SIGROK();
    struct Case {
        const char* what;
        std::uint16_t pattern, dontCare;
        std::uint32_t hold;
        const char* pulse;
        bool fires;
    };
    const Case cases[] = {
        {"D0 high held 2", 0x01, 0xFE, 2, nullptr, true},
        {"D0 high held 3", 0x01, 0xFE, 3, nullptr, false},
        {"D1 high shorter than 5", 0xFF, 0xFF, 1, "1:H<5", true},
        {"D1 high shorter than 4", 0xFF, 0xFF, 1, "1:H<4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        std::unique_ptr<StreamSource> source = sigrokDeviceInput().open("sigrok:demo:pattern=graycode", problem);
        ASSERT_NE(source, nullptr) << problem;
        StreamCaptureRequest request;
        request.depth = 10'000;
        request.pretriggerPercent = 10;
        request.trigger = triggerConditionsFor(c.pattern, c.dontCare);
        request.holdSamples = c.hold;
        if (c.pulse != nullptr) request.pulse = *parsePulseTrigger(c.pulse, 8);
        const StreamOutcome outcome = acquireStream(*source, 1'000'000, request, [](const AcquisitionProgress& progress) {
            return progress.triggered || progress.samplesSeen < 100'000;
        });
        ASSERT_TRUE(outcome.capture) << outcome.problem;
        const Capture& capture = *outcome.capture;
        if (!c.fires) {
            EXPECT_EQ(outcome.end, StreamEnd::StoppedBeforeTrigger);
            continue;
        }
        ASSERT_EQ(outcome.end, StreamEnd::Complete) << outcome.problem;
        ASSERT_EQ(capture.triggerIndex(), 1'000);
        const auto bit = [&](SampleIndex i, int channel) { return (capture.sample(i) >> channel) & 1; };
        if (c.pulse == nullptr) {
            EXPECT_EQ(bit(1'000, 0), 1);
            EXPECT_EQ(bit(999, 0), 1);
            EXPECT_EQ(bit(998, 0), 0);
        } else {
            EXPECT_EQ(bit(1'000, 1), 0);
            for (SampleIndex i = 996; i < 1'000; ++i) EXPECT_EQ(bit(i, 1), 1) << i;
            EXPECT_EQ(bit(995, 1), 0);
        }
    }
}

// A 1 M device capture with 10 % and 90 % of it before the trigger.
TEST(SigrokDemoAcquisition, PretriggerShareOfAMillionSamples) {
    ZAP_REQUIRE_SIGROK();
    for (const auto& [percent, index] : {std::pair{10, 100'000}, std::pair{90, 900'000}}) {
        const StreamOutcome outcome = capture("sigrok:demo:pattern=graycode", 10'000'000, 1'000'000, percent,
                                              triggerConditionsFor(0xFF, 0xFE, 0x01, 0), keepGoing);
        ASSERT_EQ(outcome.end, StreamEnd::Complete) << outcome.problem;
        const Capture& c = *outcome.capture;
        EXPECT_EQ(c.sampleCount(), 1'000'000);
        EXPECT_EQ(c.triggerIndex(), index);
        EXPECT_EQ(c.sample(index) & 1, 1);
        EXPECT_EQ(c.sample(index - 1) & 1, 0);
        EXPECT_EQ(c.clockOf(0), -index);
    }
}

// A trigger the graycode never gives: D0 and D1 rising at one sample.
const TriggerConditions NEVER = triggerConditionsFor(0xFF, 0xFC, 0x03, 0);

TEST(SigrokDemoAcquisition, StoppedBeforeTheTriggerKeepsTheNewestSamplesWithoutATrigger) {
    ZAP_REQUIRE_SIGROK();
    // Stopped once the ring must be full, however slowly the machine runs.
    const StreamOutcome outcome = capture("sigrok:demo:pattern=graycode", 1'000'000, 100'000, 20, NEVER,
                                          [&](const AcquisitionProgress& progress) {
                                              EXPECT_FALSE(progress.triggered);
                                              return progress.samplesSeen < 50'000;
                                          });
    ASSERT_EQ(outcome.end, StreamEnd::StoppedBeforeTrigger) << outcome.problem;
    const Capture& c = *outcome.capture;
    EXPECT_TRUE(c.noTrigger);
    EXPECT_EQ(c.triggerIndex(), std::nullopt);
    // The ring held the pre-trigger share, a run of the stream.
    EXPECT_EQ(c.sampleCount(), 20'000);
    for (SampleIndex i = 1; i < c.sampleCount(); ++i) {
        const auto previous = static_cast<unsigned>(c.sample(i - 1));
        const auto word = static_cast<unsigned>(c.sample(i));
        // Consecutive Gray codes differ in one bit.
        ASSERT_EQ(__builtin_popcount(previous ^ word), 1) << i;
    }
    EXPECT_FALSE(c.late.any());
}

// The demo's run, which the test ends from the device's side once this
// many samples came after the trigger.
class DemoEndingUnderTheRun : public StreamSource {
public:
    explicit DemoEndingUnderTheRun(std::int64_t after) : after_(after) {}
    bool start(std::uint64_t rate, std::uint64_t limit, SampleSink& sink, std::string& problem) override {
        SigrokDeviceRequest request;
        return parseSigrokDeviceRequest("demo:pattern=incremental", request, problem) && run_.start(request, rate, limit, sink, problem);
    }
    void requestStop() override { run_.requestStop(); }
    bool finished() const override { return run_.finished(); }
    void join() override { run_.join(); }
    StreamSourceEnd end() const override {
        const SigrokRunEnd end = run_.end();
        return {end.endedByDevice, end.deviceGone, end.problem};
    }
    std::uint64_t rate() const override { return run_.rate(); }
    bool poll(const AcquisitionProgress& progress) {
        if (progress.samplesAfterTrigger >= after_) run_.endFromDeviceSideForTests();
        return true;
    }

private:
    std::int64_t after_;
    SigrokDeviceRun run_;
};

TEST(SigrokDemoAcquisition, AnInputThatEndsUnderTheRunKeepsWhatCameMarked) {
    ZAP_REQUIRE_SIGROK();
    DemoEndingUnderTheRun source(10'000);
    StreamCaptureRequest request;
    request.depth = 2'000'000;
    request.pretriggerPercent = 5;
    const StreamOutcome outcome =
        acquireStream(source, 1'000'000, request, [&](const AcquisitionProgress& p) { return source.poll(p); });
    ASSERT_EQ(outcome.end, StreamEnd::InputEndedAfterTrigger) << outcome.problem;
    const Capture& c = *outcome.capture;
    EXPECT_EQ(c.triggerIndex(), 100'000);
    EXPECT_GT(c.sampleCount(), 110'000);
    EXPECT_LT(c.sampleCount(), 2'000'000);
    EXPECT_EQ(outcome.samplesMissing, 2'000'000 - c.sampleCount());
    // Where it broke off is marked, and the count is the samples missing.
    EXPECT_TRUE(c.late.contains(c.lastIndex));
    EXPECT_EQ(c.late.count, static_cast<std::uint64_t>(outcome.samplesMissing));
    EXPECT_FALSE(outcome.inputGone);
    // What came is whole: the incremental pattern counts on without a gap.
    for (SampleIndex i = 1; i < c.sampleCount(); ++i)
        ASSERT_EQ(c.sample(i), static_cast<std::uint8_t>(c.sample(i - 1) + 1)) << i;
}

TEST(SigrokDemoAcquisition, ADriverOrSettingTheLibraryDoesNotHaveFailsWithItsReason) {
    ZAP_REQUIRE_SIGROK();
    struct Case {
        const char* name;
        const char* said;
    };
    const Case cases[] = {
        {"sigrok:nosuchdriver", "libsigrok has no driver nosuchdriver"},
        {"sigrok:demo:nosuchsetting=1", "libsigrok has no setting nosuchsetting"},
        {"sigrok:demo:pattern=nosuchpattern", "demo does not take pattern=nosuchpattern"},
        {"sigrok:demo:logic_channels=many", "logic_channels=many is not a value logic_channels takes"},
    };
    for (const Case& c : cases) {
        const StreamOutcome outcome = capture(c.name, 1'000'000, 1000, 50, NEVER, keepGoing);
        EXPECT_EQ(outcome.end, StreamEnd::Failed) << c.name;
        EXPECT_NE(outcome.problem.find(c.said), std::string::npos) << c.name << ": " << outcome.problem;
    }
}

}  // namespace
}  // namespace zap

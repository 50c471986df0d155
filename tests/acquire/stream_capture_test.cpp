#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "acquire/stream_capture.h"
#include "acquire/stream_trigger.h"
#include "platform/memory/memory_budget.h"

namespace zap {
namespace {

// Samples 0, 1, 2, ... of one byte, fed in blocks of this size.
void feedCounting(StreamCapture& capture, int channels, std::size_t total, std::size_t block) {
    std::vector<std::string> names;
    for (int k = 0; k < channels; ++k) names.push_back("D" + std::to_string(k));
    capture.header({names, 1'000'000});
    const int unit = channels > 8 ? 2 : 1;
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < total && !capture.stopRequested(); at += block) {
        bytes.clear();
        for (std::size_t i = at; i < at + block && i < total; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(i));
            if (unit == 2) bytes.push_back(static_cast<std::uint8_t>(i >> 8));
        }
        capture.logic(bytes.data(), bytes.size(), unit);
    }
    capture.end();
}

TEST(PretriggerSamples, TheShareOfTheDepthAndAlwaysOneForTheTrigger) {
    EXPECT_EQ(pretriggerSamples(200'000, 25), 50'000);
    EXPECT_EQ(pretriggerSamples(1'000'000, 50), 500'000);
    EXPECT_EQ(pretriggerSamples(7, 50), 3);
    EXPECT_EQ(pretriggerSamples(10, 0), 0);
    EXPECT_EQ(pretriggerSamples(10, 100), 9);
    EXPECT_EQ(pretriggerSamples(INT64_MAX, 100), INT64_MAX - 1);
}

// The trigger sample satisfies the trigger, it is the first one after the
// pre-trigger share that does, and the pre-trigger count is exact whatever
// the blocks' size.
TEST(StreamCaptureTest, TriggerAfterThePretriggerShareWithExactCounts) {
    struct Case {
        std::uint16_t pattern, dontCare, rising, falling;
        std::int64_t depth;
        int percent;
        std::size_t block;
        std::uint8_t expectedTriggerWord;  // counting samples: the trigger's index mod 256
        std::int64_t expectedStreamIndex;
    };
    const Case cases[] = {
        // All X: the first sample the trigger looks at.
        {0xFF, 0xFF, 0, 0, 1000, 25, 64, 250 & 0xFF, 250},
        {0xFF, 0xFF, 0, 0, 1000, 0, 7, 0, 0},
        // Bit 0 rising: odd samples; 250 is even, so 251.
        {0x01, 0xFE, 0x01, 0, 1000, 25, 64, 251 & 0xFF, 251},
        // Bit 0 falling: even samples, 250 the first; blocks of one sample
        // and of the whole stream.
        {0x00, 0xFE, 0, 0x01, 1000, 25, 1, 250 & 0xFF, 250},
        {0x00, 0xFE, 0, 0x01, 1000, 25, 100000, 250 & 0xFF, 250},
        // Bit 0 falling where the trigger is armed at a block's first sample.
        {0x00, 0xFE, 0, 0x01, 1000, 25, 50, 250 & 0xFF, 250},
        // A level word 0x80 | 0x01: sample 385 is the first from 250 on.
        {0x81, 0x00, 0, 0, 1000, 25, 64, 0x81, 385},
        // Bit 7 rising, from the first sample on: 0x7F to 0x80.
        {0x80, 0x7F, 0x80, 0, 100, 0, 10, 0x80, 128},
    };
    for (const Case& c : cases) {
        StreamCaptureRequest request;
        request.depth = c.depth;
        request.pretriggerPercent = c.percent;
        request.trigger = triggerConditionsFor(c.pattern, c.dontCare, c.rising, c.falling);
        StreamCapture capture(request);
        feedCounting(capture, 8, 100'000, c.block);
        ASSERT_TRUE(capture.complete()) << c.expectedStreamIndex;
        std::string problem;
        const std::optional<Capture> result = capture.finish(problem);
        ASSERT_TRUE(result) << problem;
        const std::int64_t pre = pretriggerSamples(c.depth, c.percent);
        EXPECT_EQ(result->sampleCount(), c.depth);
        EXPECT_EQ(result->triggerIndex(), pre);
        EXPECT_EQ(result->sample(pre), c.expectedTriggerWord) << c.expectedStreamIndex;
        // The capture is the stream's samples around the trigger, in order.
        for (SampleIndex i = 0; i < result->sampleCount(); ++i)
            ASSERT_EQ(result->sample(i), static_cast<std::uint8_t>(c.expectedStreamIndex - pre + i)) << i;
        EXPECT_EQ(result->timeBase, TimeBase::ofRate(1'000'000));
        EXPECT_EQ(result->channelCount, 8);
        EXPECT_FALSE(result->late.any());
    }
}

// Hold and pulse-width rows over a count from 0: channel k is high in
// runs of 2^k samples. The trigger looks from the pre-trigger share (250)
// on, but a run or pulse may begin before it; any block size gives the same.
TEST(StreamCaptureTest, HoldAndPulseRowsOverACount) {
    struct Case {
        const char* what;
        std::uint16_t pattern, dontCare;
        std::uint32_t hold;
        const char* pulse;  // for parsePulseTrigger, or null
        std::int64_t expectedStreamIndex;  // -1: never
    };
    const Case cases[] = {
        {"channel 2 high held 3: the third of the run from 252", 0x04, 0xFB, 3, nullptr, 254},
        {"channel 1 high held 2: its run from 250", 0x02, 0xFD, 2, nullptr, 251},
        {"channel 1 high held 3: its runs are 2 long", 0x02, 0xFD, 3, nullptr, -1},
        {"channel 1 high shorter than 3: the pulse from 250 ends at 252", 0xFF, 0xFF, 1, "1:H<3", 252},
        {"the same as a time at 1 MHz", 0xFF, 0xFF, 1, "1:<3us", 252},
        {"channel 1 low shorter than 3: the pulse from 248 ends at 250", 0xFF, 0xFF, 1, "1:L<3", 250},
        {"channel 2 high shorter than 3: its pulses are 4 long", 0xFF, 0xFF, 1, "2:H<3", -1},
        {"channel 2 high longer than 3", 0xFF, 0xFF, 1, "2:H>3", 256},
        {"a pulse with levels: channel 3 low where it ends", 0x00, 0xF7, 1, "1:H<3", 256},
        {"a pulse on a channel the input lacks", 0xFF, 0xFF, 1, "9:H>1", -1},
    };
    for (const Case& c : cases) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100'000}}) {
            SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
            StreamCaptureRequest request;
            request.depth = 1000;
            request.pretriggerPercent = 25;
            request.trigger = triggerConditionsFor(c.pattern, c.dontCare);
            request.holdSamples = c.hold;
            if (c.pulse != nullptr) {
                const std::optional<PulseTrigger> pulse = parsePulseTrigger(c.pulse, 16);
                ASSERT_TRUE(pulse) << c.pulse;
                request.pulse = *pulse;
            }
            StreamCapture capture(request);
            feedCounting(capture, 8, 20'000, block);
            std::string problem;
            const std::optional<Capture> result = capture.finish(problem);
            ASSERT_TRUE(result) << problem;
            if (c.expectedStreamIndex < 0) {
                EXPECT_FALSE(capture.complete());
                EXPECT_TRUE(result->noTrigger);
                continue;
            }
            ASSERT_TRUE(capture.complete());
            ASSERT_EQ(result->triggerIndex(), 250);
            EXPECT_EQ(result->sample(250), static_cast<std::uint8_t>(c.expectedStreamIndex));
            EXPECT_EQ(result->sample(0), static_cast<std::uint8_t>(c.expectedStreamIndex - 250));
        }
    }
}

TEST(StreamCaptureTest, APulseInTimeNeedsTheRate) {
    StreamCaptureRequest request;
    request.pulse = *parsePulseTrigger("0:H<2us", 8);
    StreamCapture capture(request);
    capture.header({{"D0"}, 0});
    EXPECT_TRUE(capture.stopRequested());
    std::string problem;
    EXPECT_FALSE(capture.finish(problem));
    EXPECT_NE(problem.find("needs the input's rate"), std::string::npos) << problem;
}

// A 1 M capture at 10 % and 90 % before the trigger.
TEST(StreamCaptureTest, PretriggerShareOfAMillionSamples) {
    for (const auto& [percent, index] : {std::pair{10, 100'000}, std::pair{90, 900'000}}) {
        StreamCaptureRequest request;
        request.depth = 1'000'000;
        request.pretriggerPercent = percent;
        StreamCapture capture(request);
        feedCounting(capture, 8, 2'000'000, 65'536);
        std::string problem;
        const std::optional<Capture> result = capture.finish(problem);
        ASSERT_TRUE(result) << problem;
        EXPECT_EQ(result->sampleCount(), 1'000'000);
        EXPECT_EQ(result->triggerIndex(), index);
        EXPECT_EQ(result->clockOf(0), -index);
        EXPECT_LT(result->timeOf(0), 0.0);
    }
}

TEST(StreamCaptureTest, SixteenChannelsKeepTwoBytesASample) {
    StreamCaptureRequest request;
    request.depth = 600;
    request.pretriggerPercent = 10;
    // Channel 8 rising: sample 256 is the first with bit 8 after 255.
    request.trigger = triggerConditionsFor(0x0100, 0xFEFF, 0x0100, 0);
    StreamCapture capture(request);
    feedCounting(capture, 16, 10'000, 100);
    std::string problem;
    const std::optional<Capture> result = capture.finish(problem);
    ASSERT_TRUE(result) << problem;
    EXPECT_EQ(result->channelCount, 16);
    EXPECT_EQ(result->triggerIndex(), 60);
    EXPECT_EQ(result->sample(60), 0x0100);
    EXPECT_EQ(result->sample(0), 0x0100 - 60);
}

TEST(StreamCaptureTest, NoTriggerKeepsTheNewestSamplesOfTheRing) {
    StreamCaptureRequest request;
    request.depth = 100'000;
    request.pretriggerPercent = 10;
    // Channels 0 and 1 rising at one sample: a count never does that.
    request.trigger = triggerConditionsFor(0x03, 0xFC, 0x03, 0);
    StreamCapture capture(request);
    feedCounting(capture, 8, 50'000, 333);
    EXPECT_FALSE(capture.complete());
    EXPECT_FALSE(capture.progress().triggered);
    EXPECT_EQ(capture.progress().samplesSeen, 50'000);
    std::string problem;
    const std::optional<Capture> result = capture.finish(problem);
    ASSERT_TRUE(result) << problem;
    // The ring holds the pre-trigger share (10,000), the newest of them.
    EXPECT_EQ(result->sampleCount(), 10'000);
    EXPECT_TRUE(result->noTrigger);
    EXPECT_EQ(result->sample(result->lastIndex), static_cast<std::uint8_t>(49'999));
    EXPECT_EQ(result->sample(0), static_cast<std::uint8_t>(40'000));
}

TEST(StreamCaptureTest, ADepthMemoryCannotHoldFailsBeforeTheFirstSample) {
    const std::uint64_t before = sampleMemoryInUse();
    setSampleMemoryBudgetForTests(1'000'000);
    {
        StreamCaptureRequest request;
        request.depth = 100'000'000;
        StreamCapture capture(request);
        capture.header({{"D0"}, 1000});
        EXPECT_TRUE(capture.stopRequested());
        std::string problem;
        EXPECT_FALSE(capture.finish(problem));
        EXPECT_FALSE(problem.empty());
    }
    // The ring's memory went back with the capture.
    EXPECT_EQ(sampleMemoryInUse(), before);
    setSampleMemoryBudgetForTests(0);
}

}  // namespace
}  // namespace zap

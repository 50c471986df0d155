/*
 * Checks how a chosen input and its settings are kept as key=value text, and how depths and rates
 * are typed and shown. An InputChoice is turned into text and back, first in memory and then
 * through a file whose path depends on XDG_STATE_HOME and HOME. The test of that path changes both
 * variables for the whole process while it runs.
 */
#include "model/input_state_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace zap {
namespace {

TEST(InputStateFile, AChoiceComesBackAsItWasWritten) {
    InputChoice choice;
    choice.name = "sigrok:fx2lafw:conn=3.2";
    choice.description = "sigrok fx2lafw";
    choice.offer.channelNames = {"D0", "D1", "D2"};
    choice.offer.rates = {20'000, 1'000'000, 24'000'000};
    choice.offer.maxSamples = 1'000'000;
    choice.rateHz = 24'000'000;
    choice.depthSamples = DEFAULT_STREAM_DEPTH;
    choice.depthMicroseconds = 100'000;
    choice.pretriggerPercent = 25;
    choice.channelNames = {"CLK", "MOSI", "CS"};
    const std::optional<InputChoice> back = parseInputState(formatInputState(choice));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, choice);
    // A depth given as a time takes precedence over depthSamples: 24,000,000 samples a second for
    // 0.1 s is 2,400,000. The result is not cut to the offer's 1,000,000.
    EXPECT_EQ(back->depthAtRate(), 2'400'000);
}

TEST(InputStateFile, UnknownKeysAndBadValuesKeepTheDefaults) {
    const std::optional<InputChoice> read = parseInputState(
        "# a comment\r\ninput=lpt2\r\nrate=fast\npretrigger=101\ndepth=lots\nfuture-key=1\nnot a line\n");
    // A line that cannot be used leaves its field at the default and does not stop the reading.
    // The carriage return after lpt2 is not part of the name.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "lpt2");
    EXPECT_EQ(read->rateHz, 0u);
    EXPECT_EQ(read->pretriggerPercent, DEFAULT_PRETRIGGER_PERCENT);
    EXPECT_EQ(read->depthSamples, DEFAULT_STREAM_DEPTH);
    // The input line is the one that must be there. A good rate alone makes no choice.
    EXPECT_FALSE(parseInputState("rate=1000\n# no input line\n"));
    EXPECT_FALSE(parseInputState(""));
}

TEST(InputStateFile, LivesUnderXdgStateHomeElseTheHomeAndItsFoldersAreMade) {
    testing::TempDir dir;
    const char* home = std::getenv("HOME");
    // Copied before HOME is changed, because the text getenv points to may not outlast setenv or
    // unsetenv.
    const std::string savedHome = home != nullptr ? home : "";
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(inputStateFilePath(), dir.path().string() + "/.local/state/zapla/input");
    ::setenv("XDG_STATE_HOME", "relative/not/taken", 1);
    // A relative XDG_STATE_HOME is passed over, so the path under HOME still applies.
    EXPECT_EQ(inputStateFilePath(), dir.path().string() + "/.local/state/zapla/input");
    ::setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    EXPECT_EQ(inputStateFilePath(), (dir.path() / "state/zapla/input").string());
    InputChoice choice;
    choice.name = "simulator";
    std::string problem;
    ASSERT_TRUE(writeInputState(choice, problem)) << problem;
    EXPECT_EQ(readInputState(), choice);
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(DepthAndRateTexts, WhatTheScreenAndTheCommandLineTake) {
    struct Depth {
        const char* text;
        std::int64_t samples, microseconds;
        const char* shown;  // null: refused
    };
    // A depth is either a number of samples or a time, and the other value is 0. Times are held in
    // whole microseconds, so 1.5ms becomes 1500 and is shown as 1500us, not being a whole number
    // of milliseconds. A fraction of a sample is refused, as is a zero depth.
    const Depth depths[] = {
        {"200000", 200'000, 0, "200000"}, {"1M", 1'000'000, 0, "1000000"}, {"1m", 1'000'000, 0, "1000000"},
        {"2k", 2000, 0, "2000"},          {"100ms", 0, 100'000, "100ms"},   {"2s", 0, 2'000'000, "2s"},
        {"500us", 0, 500, "500us"},       {"1.5ms", 0, 1500, "1500us"},     {"0", 0, 0, nullptr},
        {"ms", 0, 0, nullptr},            {"1.5", 0, 0, nullptr},           {"-3", 0, 0, nullptr},
        {"1kms", 0, 0, nullptr},          {"", 0, 0, nullptr},
    };
    for (const Depth& d : depths) {
        // No case expects -1, so a parse that reports success without setting both values fails
        // below.
        std::int64_t samples = -1, microseconds = -1;
        EXPECT_EQ(parseDepthText(d.text, samples, microseconds), d.shown != nullptr) << d.text;
        if (d.shown == nullptr) continue;
        EXPECT_EQ(samples, d.samples) << d.text;
        EXPECT_EQ(microseconds, d.microseconds) << d.text;
        EXPECT_EQ(depthText(samples, microseconds), d.shown) << d.text;
    }
    struct Rate {
        const char* text;
        std::uint64_t hertz;
        const char* shown;
    };
    // 0 hertz means refused, which is also the answer for 0.5. The unit shown depends on the size
    // and not on what was typed: 200000 comes back as 200 kHz.
    const Rate rates[] = {{"1m", 1'000'000, "1 MHz"},     {"24MHz", 24'000'000, "24 MHz"}, {"500k", 500'000, "500 kHz"},
                          {"200000", 200'000, "200 kHz"}, {"1g", 1'000'000'000, "1 GHz"},  {"12.5k", 12'500, "12.5 kHz"},
                          {"7", 7, "7 Hz"},               {"fast", 0, nullptr},            {"0.5", 0, nullptr},
                          {"", 0, nullptr}};
    for (const Rate& r : rates) {
        EXPECT_EQ(parseRateText(r.text), r.hertz) << r.text;
        if (r.shown != nullptr) {
            EXPECT_EQ(rateText(r.hertz), r.shown) << r.text;
        }
    }
}

}  // namespace
}  // namespace zap

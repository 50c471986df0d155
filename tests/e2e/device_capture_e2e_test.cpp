// zapla capture from libsigrok's demo device, held against sigrok-cli on
// the same device and settings, each capture a fresh process of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sigrok/sigrok_library.h"
#include "support/sigrok_cli.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace zap::testing {
namespace {

std::string shell(const std::string& command) {
    int status = -1;
    std::string out = standardOutputOf(command, status);
    EXPECT_EQ(status, 0) << command;
    return out;
}

// Whether two captures' bytes are the same, without printing megabytes when not.
::testing::AssertionResult sameSamples(const std::string& zap, const std::string& cli) {
    if (zap == cli) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < zap.size() && at < cli.size() && zap[at] == cli[at]) ++at;
    return ::testing::AssertionFailure() << "ZAP has " << zap.size() << " bytes, sigrok-cli " << cli.size()
                                         << "; the first difference at " << at;
}

// The samples of a session file, one byte each, as sigrok-cli reads them.
std::string samplesOf(const std::string& file) { return shell("sigrok-cli -i " + file + " -O binary"); }

// The first line of the bits output: "Acquisition with 8/8 channels at 1 MHz".
std::string acquisitionLine(const std::string& bits) {
    const std::size_t at = bits.find("Acquisition with");
    return at == std::string::npos ? std::string() : bits.substr(at, bits.find('\n', at) - at);
}

// The logic channels a session file lists: "D0 D1 ...".
std::string channelsOf(const std::string& file) {
    const std::string shown = shell("sigrok-cli -i " + file + " --show");
    std::string names;
    for (std::size_t at = shown.find("- "); at != std::string::npos; at = shown.find("\n- ", at + 1)) {
        const std::size_t start = shown.find_first_not_of("\n- ", at);
        const std::size_t colon = shown.find(": logic", start);
        if (colon == std::string::npos || shown.find('\n', start) < colon) continue;
        names += (names.empty() ? "" : " ") + shown.substr(start, colon - start);
    }
    return names;
}

class DeviceCaptureE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no devices to capture from";
        ZAP_REQUIRE_SIGROK_CLI();
    }
    CommandResult zapla(std::vector<std::string> args) {
        args.insert(args.begin(), {zaplaPath().string(), "capture"});
        return runCommand(args);
    }
    TempDir dir;
};

// The issue's own command: 200,000 samples at 1 MHz, a quarter before the
// first rising edge of D0 the trigger saw.
TEST_F(DeviceCaptureE2ETest, RisingEdgeOfD0AQuarterIntoTwoHundredThousandSamples) {
    const CommandResult run = zapla({"--input", "sigrok:demo:pattern=graycode", "--rate", "1m", "--samples", "200000",
                                     "--pretrigger", "25", "--trigger", "XXXX", "XXXR", "-o", "d.sr"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string samples = samplesOf("d.sr");
    ASSERT_EQ(samples.size(), 200'000u);
    EXPECT_EQ(acquisitionLine(shell("sigrok-cli -i d.sr -O bits")), "Acquisition with 8/8 channels at 1 MHz");
    EXPECT_EQ(channelsOf("d.sr"), "D0 D1 D2 D3 D4 D5 D6 D7");
    // The trigger looks from the 50,000th sample on: the first rising edge
    // of D0 there is sample 50,000.
    EXPECT_EQ(samples[50'000] & 1, 1);
    EXPECT_EQ(samples[49'999] & 1, 0);
    // And it is the stream from its first sample, as sigrok-cli captures it.
    EXPECT_TRUE(sameSamples(samples, shell("sigrok-cli -d demo:analog_channels=0 -g Logic --config pattern=graycode --samples 200000 -O binary")));
}

TEST_F(DeviceCaptureE2ETest, EachPatternAsSigrokCliCapturesIt) {
    for (const std::string pattern : {"graycode", "walking-one", "incremental", "all-low"}) {
        SCOPED_TRACE(pattern);
        const CommandResult run = zapla({"--input", "sigrok:demo:pattern=" + pattern, "--samples", "5000", "--pretrigger", "0",
                                         "-o", pattern + ".sr"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(sameSamples(samplesOf(pattern + ".sr"),
                                shell("sigrok-cli -d demo:analog_channels=0 -g Logic --config pattern=" + pattern +
                                      " --samples 5000 -O binary")));
        // The device's own rate, 200 kHz, when none is given.
        EXPECT_EQ(acquisitionLine(shell("sigrok-cli -i " + pattern + ".sr -O bits")),
                  acquisitionLine(shell("sigrok-cli -d demo:analog_channels=0 --samples 1 -O bits")));
    }
    // A rate given: the same rate and samples as sigrok-cli at it.
    const CommandResult run = zapla({"--input", "sigrok:demo", "--rate", "2m", "--samples", "3000", "--pretrigger", "0", "-o", "r.sr"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string cli = shell("sigrok-cli -d demo:analog_channels=0 --config samplerate=2m --samples 3000 -O bits:width=0");
    EXPECT_EQ(acquisitionLine(shell("sigrok-cli -i r.sr -O bits")), acquisitionLine(cli));
    EXPECT_EQ(acquisitionLine(cli), "Acquisition with 8/8 channels at 2 MHz");
    EXPECT_TRUE(sameSamples(samplesOf("r.sr"), shell("sigrok-cli -d demo:analog_channels=0 --config samplerate=2m --samples 3000 -O binary")));
}

TEST_F(DeviceCaptureE2ETest, NoTriggerWithinTheTimeoutExitsThreeAndWritesNothing) {
    // D0 and D1 rising at one sample: a Gray code never does that.
    const CommandResult run = zapla({"--input", "sigrok:demo:pattern=graycode", "--rate", "1m", "--trigger", "RR",
                                     "--timeout", "0.5", "-o", "n.sr"});
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("zapla: no trigger within 0.5 s - nothing written"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists("n.sr"));
}

}  // namespace
}  // namespace zap::testing

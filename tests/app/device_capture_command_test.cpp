// zapla capture on an input that streams, run in the test's process on
// libsigrok's demo device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/capture_command.h"
#include "platform/sigrok/sigrok_library.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

// No scripted port is installed here: the input is whatever the arguments name, so these tests
// depend on whether libsigrok is built in.
class DeviceCaptureCommandTest : public testing::FreshStateTest {
protected:
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "capture");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Both streams are captured around this one call and replace the text of the previous run.
        // The input list is expected on standard output and complaints on standard error.
        const int code = runCaptureCommand(static_cast<int>(argv.size()), argv.data());
        output = ::testing::internal::GetCapturedStdout();
        errors = ::testing::internal::GetCapturedStderr();
        return code;
    }

    testing::TempDir dir;
    std::string output;
    std::string errors;
};

TEST_F(DeviceCaptureCommandTest, UsageErrorsExitTwoAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // Nothing here is skipped without libsigrok, so these refusals must come from the arguments
    // alone. Units tell the two lengths apart: 1ms is no count for --samples and 1000 is no time
    // for --time. Each case needs two arguments or more for the trace below.
    const std::vector<Case> cases = {
        {{"--rate", "1m", "-o", "a.sr"}, "--rate goes with a device"},
        {{"--samples", "1000", "-o", "a.sr"}, "--samples goes with a device"},
        // The port and the simulator take a pre-trigger share too, in range.
        {{"--input", "simulator", "--pretrigger", "-5", "-o", "a.sr"}, "--pretrigger takes a percentage"},
        {{"--input", "sigrok:demo", "--samples", "1000", "--time", "1ms", "-o", "a.sr"}, "give one"},
        {{"--input", "sigrok:demo", "--samples", "1ms", "-o", "a.sr"}, "--samples takes a count"},
        {{"--input", "sigrok:demo", "--time", "1000", "-o", "a.sr"}, "--time takes a time"},
        {{"--input", "sigrok:demo", "--pretrigger", "101", "-o", "a.sr"}, "--pretrigger takes a percentage"},
        {{"--input", "sigrok:demo", "--rate", "fast", "-o", "a.sr"}, "--rate takes a rate"},
        {{"--input", "sigrok:demo", "--clock", "2", "-o", "a.sr"}, "a device takes --rate"},
        {{"--input", "sigrok:", "-o", "a.sr"}, "not 'sigrok:'"},
        {{"--input", "sigrok:demo:pattern", "-o", "a.sr"}, "KEY=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(run(c.args), CAPTURE_EXIT_USAGE);
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists("a.sr"));
}

TEST_F(DeviceCaptureCommandTest, TheDeviceIsAskedBeforeTheRun) {
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no demo device";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* said;
    };
    // The exit code tells two failures apart. A trigger or rate that the opened device cannot take
    // is a usage error, while a driver or setting libsigrok does not know is a plain error.
    const std::vector<Case> cases = {
        // Nine places for eight channels.
        {{"--input", "sigrok:demo", "--trigger", "XXXXXXXXX"}, CAPTURE_EXIT_USAGE, "up to 8 places"},
        {{"--input", "sigrok:demo", "--trigger", "XXXX XX2X"}, CAPTURE_EXIT_USAGE, "up to 8 places"},
        {{"--input", "sigrok:demo", "--rate", "2g"}, CAPTURE_EXIT_USAGE, "is not one this device takes"},
        {{"--input", "sigrok:nosuchdriver"}, CAPTURE_EXIT_ERROR, "libsigrok has no driver nosuchdriver"},
        {{"--input", "sigrok:demo:bogus=1"}, CAPTURE_EXIT_ERROR, "libsigrok has no setting bogus"},
    };
    for (const Case& c : cases) {
        // A case has either two arguments or four: anything longer than two is read at index 3, so
        // a case of three would read past the end.
        SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[3] : ""));
        EXPECT_EQ(run(c.args), c.code);
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
}

TEST_F(DeviceCaptureCommandTest, ListInputsNamesWhatInputTakes) {
    EXPECT_EQ(run({"--list-inputs"}), CAPTURE_EXIT_OK);
    // The search stops after the channel count because the rest of the line can differ between
    // machines. The simulator's line is the same everywhere and is matched through its newline.
    EXPECT_NE(output.find("lpt1\t5\t"), std::string::npos) << output;
    EXPECT_NE(output.find("simulator\t5\tsignal simulator\t-\n"), std::string::npos) << output;
    if (sigrokBuiltIn()) {
        EXPECT_NE(output.find("sigrok:demo\t8\tDemo device\tdemo\n"), std::string::npos) << output;
    } else {
        // Without libsigrok the listing still succeeds. The notice goes to standard error, so
        // standard output holds nothing but inputs that can be used.
        EXPECT_EQ(output.find("sigrok:"), std::string::npos) << output;
        EXPECT_NE(errors.find("zapla: sigrok: devices are not available"), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace zap

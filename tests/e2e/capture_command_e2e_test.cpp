/*
 * Runs the built zapla binary as a child process and judges it from outside, by exit code, stderr
 * text, run time and the files it leaves. runCapture does the fork, exec and wait, and hands back
 * a Finished. The tests that expect a capture then read the written file back with readDataFile
 * and look at single samples around TRIGGER_INDEX or at whole channels. The test that expects none
 * checks that no output file exists.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/data_file_storage.h"
#include "platform/pc/serial_decoder.h"
#include "support/temp_dir.h"
#include "support/binary_dir.h"
#include "support/on_time_capture.h"

namespace zap::testing {
namespace {

struct Finished {
    // Stays -1 when the fork fails or a signal kills the child, so neither case can pass for the 0
    // or 3 the tests expect.
    int exitCode = -1;
    double seconds = 0.0;
    std::string errors;
};

// `zapla capture ARGS` in dir; with interruptAfter, SIGINT that long after
// the start.
Finished runCapture(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    std::optional<std::chrono::milliseconds> interruptAfter = std::nullopt) {
    const std::string binary = zap::testing::binaryDir() + "/zapla";
    // The child uses this path and the binary's after its chdir, so both must be absolute.
    const std::filesystem::path errorsPath = dir / "errors.txt";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the test process. 126 marks
        // a failed set-up and 127 a failed exec, both apart from the program's own codes.
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::FILE* errors = std::fopen(errorsPath.c_str(), "w");
        if (errors == nullptr || dup2(fileno(errors), STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("capture")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    Finished finished;
    // Must come before the kill below: with child at -1, kill would send SIGINT to every process
    // this user may signal.
    if (child < 0) return finished;
    if (interruptAfter) {
        std::this_thread::sleep_for(*interruptAfter);
        kill(child, SIGINT);
    }
    int status = 0;
    waitpid(child, &status, 0);
    finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child that dies of SIGINT has not exited in this sense, so a code after an interrupt shows
    // that the program handled the signal itself.
    if (WIFEXITED(status)) finished.exitCode = WEXITSTATUS(status);
    std::ifstream in(errorsPath);
    std::stringstream text;
    text << in.rdbuf();
    finished.errors = text.str();
    std::filesystem::remove(errorsPath);
    return finished;
}

// Bit k of each sample, both end indexes included; element 0 belongs to firstIndex, not to the
// trigger. A sample of 0x1a gives true for k = 1 and false for k = 2.
std::vector<bool> channel(const Capture& capture, int k) {
    std::vector<bool> line;
    for (SampleIndex i = capture.firstIndex; i <= capture.lastIndex; ++i)
        line.push_back(((capture.sample(i) >> k) & 1) != 0);
    return line;
}

// The program on the signal simulator, in a directory without a
// configuration file (the default count, 5.96 kHz).
class CaptureCommandE2ETest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(CaptureCommandE2ETest, SpiFrameCapturedAndDecoded) {
    // Late samples can break the 1 ms SPI cells on a loaded host; such a
    // capture says so, and only an on-time one must decode.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Finished run = runCapture(dir.path(), {"--input", "simulator", "--trigger", "XXXX X0XX", "-o", "spi.dat"});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        DataFileContents contents;
        ASSERT_EQ(readDataFile((dir.path() / "spi.dat").string(), contents).status, DataFileReadStatus::Loaded);
        const Capture& capture = contents.capture;
        // The trigger pattern reads from channel 7 down to channel 0, so the 0 in XXXX X0XX is
        // channel 2, mask 0x04.
        EXPECT_EQ(capture.sample(TRIGGER_INDEX) & 0x04, 0) << "chip select low at the trigger";
        EXPECT_FALSE(capture.noTrigger);
        const bool decoded = decodeSpi(channel(capture, 0), channel(capture, 1), channel(capture, 2)).find("\x5A\xC3") !=
                             std::string::npos;
        if (capture.late.count != 0) {
            const std::string said = std::to_string(capture.late.count) + (capture.late.count == 1 ? " sample" : " samples") +
                                     " late - times may be off";
            EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
            // Only a late capture that did not decode is tried again; an on-time one goes on to
            // the check below and fails there.
            if (!decoded) continue;
        }
        EXPECT_TRUE(decoded);
        return;
    }
    ZAP_NO_CAPTURE_ON_TIME("every capture had late samples on this loaded machine");
}

TEST_F(CaptureCommandE2ETest, RisingEdgeOfTheFrameLine) {
    const Finished run = runCapture(dir.path(), {"--input", "simulator", "--trigger", "XXXR XXXX", "-o", "frame.dat"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    DataFileContents contents;
    ASSERT_EQ(readDataFile((dir.path() / "frame.dat").string(), contents).status, DataFileReadStatus::Loaded);
    const Capture& capture = contents.capture;
    EXPECT_EQ(capture.sample(TRIGGER_INDEX) & 0x10, 0x10);
    // The sample before must be low, otherwise a trigger on the mere high level would pass too.
    EXPECT_EQ(capture.sample(TRIGGER_INDEX - 1) & 0x10, 0);
    EXPECT_EQ(contents.settings.triggerRising, 0x10);
}

TEST_F(CaptureCommandE2ETest, NoCaptureEndsWithThreeAndNothingWritten) {
    // Channel 2 low and channel 4 high never come together in the simulator.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::chrono::milliseconds> interruptAfter;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"timeout", {"--trigger", "XXX1 X0XX", "--timeout", "2", "-o", "x.dat"}, std::nullopt,
         "zapla: no trigger within 2 s - nothing written"},
        {"SIGINT", {"--trigger", "XXX1 X0XX", "-o", "x.dat", "--vcd", "x.vcd"}, std::chrono::milliseconds(700),
         "zapla: stopped before the trigger - nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Finished run = runCapture(dir.path(), c.args, c.interruptAfter);
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        // Leaves the 2 s timeout one second for start and end, and shows that SIGINT ends the wait
        // promptly.
        EXPECT_LT(run.seconds, 3.0);
        // Proves the program had reached its wait, so that the interrupt did not merely hit it
        // while starting.
        EXPECT_NE(run.errors.find("WAITING FOR TRIGGER "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.dat"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.vcd"));
    }
}

}  // namespace
}  // namespace zap::testing

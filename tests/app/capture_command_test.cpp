/*
 * Runs the capture command inside the test process and judges it by exit code, by what it printed
 * on standard error and by the files it left behind. A test first chooses what the port will
 * deliver, a byte script or a port tree without ports, then calls run(), which leaves the messages
 * in a shared string for the checks that follow. That choice lives outside the fixture, so it has
 * to be made before the run and undone afterwards. File checks mix relative names with paths under
 * the temporary folder, so both must mean the same place.
 */
#include "app/capture_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "files/data_file_storage.h"
#include "model/setting_texts.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"
#include "support/fresh_state.h"
#include "support/scripted_port.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

// What the timer thread can say of itself once it runs.
constexpr const char* SAMPLER_TEXTS[] = {"real-time (SCHED_FIFO 10), sleeping", "normal (SCHED_OTHER), sleeping",
                                         "normal (SCHED_OTHER), spinning"};

class CaptureCommandTest : public testing::FreshStateTest {
protected:
    CaptureCommandTest() {
        // A fast count keeps a run under a second.
        dir.write("ZOZUZADA.CFG", "379\n40\n");
    }
    // The port choice is global and outlives the fixture, so it is undone here even when an ASSERT
    // leaves a test early; otherwise the next test would still read this script.
    ~CaptureCommandTest() override { useRealPorts(); }

    // The arguments are taken by value because argv needs writable char pointers into strings that
    // live through the call. The command name is inserted before the pointers are collected:
    // inserting later could move the strings and leave the pointers dangling.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "capture");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        const int code = runCaptureCommand(static_cast<int>(argv.size()), argv.data());
        errors = ::testing::internal::GetCapturedStderr();
        return code;
    }

    testing::TempDir dir;
    // Standard error of the latest run; the next run() replaces it, so check it before running
    // again.
    std::string errors;
};

TEST_F(CaptureCommandTest, UsageErrorsExitTwoBeforeAnything) {
    // A case needs at least one argument, because the trace below reads c[0] without asking.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--trigger"},
        {"--trigger", "XXXXXXXX"},
        {"--trigger", "XXXX XX2X"},
        {"--trigger", "RXXX XXXX"},  // bit 7 is no channel: no edge there
        {"--clock", "0"},
        {"--clock", "6"},
        {"--input", "lpt3"},
        {"--timeout", "0"},
        {"--timeout", "soon"},
        {"--at", "5", "--vcd", "x.vcd"},
        {"-o", "a.dat", "-o", "b.dat"},
        {"--png", "x.png", "--at", "9000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + (c.size() > 1 ? " " + c[1] : ""));
        EXPECT_EQ(run(c), CAPTURE_EXIT_USAGE);
        // Searching backwards from position 0 can match only at position 0, so this asks that the
        // text starts with the prefix. A plain find would accept it after other output.
        EXPECT_EQ(errors.rfind("zapla: capture: ", 0), 0u) << errors;
        EXPECT_NE(errors.find("usage: zapla capture"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.vcd"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

// k bytes with channel 0 low and channel 4 high (bit 7 clear), five with
// channel 4 low, then channel 4 high and channel 0 high from there on.
std::vector<std::uint8_t> scriptWithEdgeAfter(int k) {
    // With k = 25, bytes 0 to 24 are 0x00, bytes 25 to 29 are 0x80 and 0x08 starts at byte 30,
    // which is where both triggers are expected. The tail is 100 bytes longer than the samples
    // needed after the trigger, so the script does not run out first.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(k), 0x00);
    bytes.insert(bytes.end(), 5, 0x80);
    bytes.insert(bytes.end(), POST_TRIGGER_SAMPLES + 100, 0x08);
    return bytes;
}

TEST_F(CaptureCommandTest, CaptureWritesTheDataFileAndExportsWithTheTriggerItRanWith) {
    struct Case {
        const char* trigger;
        int triggerAt;  // in the script
    };
    // The level trigger fires on the first channel 0 high; the rising edge
    // of channel 4 at the same byte, never on the first sample, which is high.
    for (const Case& c : {Case{"XXXX XXX1", 30}, Case{"XXXR XXXX", 30}}) {
        SCOPED_TRACE(c.trigger);
        const auto script = scriptWithEdgeAfter(25);
        useScriptedPortForCapture(script);
        ASSERT_EQ(run({"--trigger", c.trigger, "-o", "cap.dat", "--csv", "cap.csv", "--clock", "2"}), CAPTURE_EXIT_OK)
            << errors;
        DataFileContents loaded;
        ASSERT_EQ(readDataFile("cap.dat", loaded).status, DataFileReadStatus::Loaded);
        // The trigger sample is stored at TRIGGER_INDEX whatever came before it. Thirty samples
        // precede it here, so the capture begins 30 indexes earlier.
        EXPECT_EQ(loaded.capture.firstIndex, TRIGGER_INDEX - c.triggerAt);
        // Mask 0x10 is channel 4 in a stored sample, although the script carries that channel
        // inverted in bit 7. The pair of checks pins the edge exactly: script byte 30 is high and
        // byte 29 is low.
        EXPECT_EQ(loaded.capture.sample(TRIGGER_INDEX) & 0x10, 0x10);
        EXPECT_EQ(loaded.capture.sample(TRIGGER_INDEX - 1) & 0x10, 0);
        // The number given to --clock is not the number stored: 2 is saved as 6.
        EXPECT_EQ(loaded.settings.clockSelect, 6);
        EXPECT_FALSE(loaded.capture.noTrigger);
        std::array<char, TRIGGER_TEXT_SIZE> text{};
        // Turning the four stored trigger fields back into text checks them together, so a lost
        // rising edge shows up as a different letter.
        EXPECT_STREQ(triggerText(loaded.settings.triggerPattern, loaded.settings.triggerDontCare, loaded.settings.triggerRising,
                                 loaded.settings.triggerFalling, text),
                     c.trigger);
        // The product is 81900 bytes, a lower bound that a table holding little more than its
        // heading would miss.
        EXPECT_GT(std::filesystem::file_size("cap.csv"), 8190u * 10);
        EXPECT_NE(errors.find("input: scripted port, trigger "), std::string::npos) << errors;
        // How the thread waits at count 80 is its judgement of this machine.
        const bool policyShown = std::any_of(std::begin(SAMPLER_TEXTS), std::end(SAMPLER_TEXTS), [&](const char* shown) {
            return errors.find(std::string("zapla: sampler: ") + shown + "\n") != std::string::npos;
        });
        EXPECT_TRUE(policyShown) << errors;
    }
}

TEST_F(CaptureCommandTest, NoTriggerWithinTheTimeoutExitsThreeAndWritesNothing) {
    // The byte keeps channel 0 low, so the level trigger XXXX XXX1 has nothing to fire on and the
    // timeout must end the run.
    const std::vector<std::uint8_t> never(1, 0x00);
    useScriptedPortForCapture(never);
    EXPECT_EQ(run({"--trigger", "XXXX XXX1", "--timeout", "0.3", "-o", "cap.dat", "--vcd", "cap.vcd"}),
              CAPTURE_EXIT_NO_CAPTURE);
    // Not even an empty file may remain, so outputs must not be created ahead of the trigger.
    EXPECT_FALSE(std::filesystem::exists("cap.dat"));
    EXPECT_FALSE(std::filesystem::exists("cap.vcd"));
    // A command is stopped by SIGINT, not by a key.
    EXPECT_NE(errors.find("WAITING FOR TRIGGER    0.0 s - CTRL-C STOPS"), std::string::npos) << errors;
    EXPECT_NE(errors.find("zapla: no trigger within 0.3 s - nothing written"), std::string::npos) << errors;
}

TEST_F(CaptureCommandTest, InputThatCannotBeOpenedIsOneErrorLine) {
    EXPECT_EQ(run({"--input", "/nonexistent/parport7", "-o", "cap.dat"}), CAPTURE_EXIT_ERROR);
    // Comparing the whole text, not searching in it, also rules out usage help or a second
    // message.
    EXPECT_EQ(errors, "zapla: /nonexistent/parport7: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists("cap.dat"));
}

TEST_F(CaptureCommandTest, OutputThatCannotBeCreatedIsOneErrorLine) {
    // With k = 0 the script opens with the five 0x80 bytes and channel 0 rises at byte 5, so the
    // trigger is there to be met and the missing folder is what fails.
    useScriptedPortForCapture(scriptWithEdgeAfter(0));
    EXPECT_EQ(run({"--trigger", "XXXX XXX1", "-o", "missing/cap.dat"}), CAPTURE_EXIT_ERROR);
    EXPECT_NE(errors.find("zapla: missing/cap.dat: cannot create: "), std::string::npos) << errors;
}

TEST_F(CaptureCommandTest, ANamedPortThatIsNotThereIsOneErrorLineAndNoSimulatorInItsPlace) {
    // A machine without parallel ports.
    useParportTree((dir.path() / "proc").string(), (dir.path() / "dev").string());
    EXPECT_EQ(run({"--input", "lpt1", "-o", "cap.dat"}), CAPTURE_EXIT_ERROR);
    // The usual tree goes back right after the run, ahead of the checks, so that later tests look
    // for ports in the real places.
    useParportTree("/proc/sys/dev/parport", "/dev");
    EXPECT_EQ(errors, "zapla: lpt1: no such port on this machine (--input simulator takes the simulator)\n");
    EXPECT_FALSE(std::filesystem::exists("cap.dat"));
}

}  // namespace
}  // namespace zap

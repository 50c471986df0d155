#include "app/capture_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "decode/decoder_library.h"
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
    ~CaptureCommandTest() override { useRealPorts(); }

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
    std::string errors;
};

TEST_F(CaptureCommandTest, UsageErrorsExitTwoBeforeAnything) {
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
        {"--hold", "0"},
        {"--pulse", "5:<2us"},
        {"--pulse", "1:=20"},
        {"--pretrigger", "101"},
        {"--repeat", "0"},
        {"--repeat", "2", "--csv", "-"},
        {"--until-annotation", "5A", "-o", "a.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + (c.size() > 1 ? " " + c[1] : ""));
        EXPECT_EQ(run(c), CAPTURE_EXIT_USAGE);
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
        EXPECT_EQ(loaded.capture.firstIndex, TRIGGER_INDEX - c.triggerAt);
        EXPECT_EQ(loaded.capture.sample(TRIGGER_INDEX) & 0x10, 0x10);
        EXPECT_EQ(loaded.capture.sample(TRIGGER_INDEX - 1) & 0x10, 0);
        EXPECT_EQ(loaded.settings.clockSelect, 6);
        EXPECT_FALSE(loaded.capture.noTrigger);
        std::array<char, TRIGGER_TEXT_SIZE> text{};
        EXPECT_STREQ(triggerText(loaded.settings.triggerPattern, loaded.settings.triggerDontCare, loaded.settings.triggerRising,
                                 loaded.settings.triggerFalling, text),
                     c.trigger);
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
    const std::vector<std::uint8_t> never(1, 0x00);
    useScriptedPortForCapture(never);
    EXPECT_EQ(run({"--trigger", "XXXX XXX1", "--timeout", "0.3", "-o", "cap.dat", "--vcd", "cap.vcd"}),
              CAPTURE_EXIT_NO_CAPTURE);
    EXPECT_FALSE(std::filesystem::exists("cap.dat"));
    EXPECT_FALSE(std::filesystem::exists("cap.vcd"));
    // A command is stopped by SIGINT, not by a key.
    EXPECT_NE(errors.find("WAITING FOR TRIGGER    0.0 s - CTRL-C STOPS"), std::string::npos) << errors;
    EXPECT_NE(errors.find("zapla: no trigger within 0.3 s - nothing written"), std::string::npos) << errors;
}

// Blocks of 5000 samples, channel 3 rising at the 10th, then one SPI byte
// (clock 0, MOSI 1, chip select 2 low around it) from the 100th: a capture
// takes 4097 samples from its trigger and the next arms after it, so
// capture k holds the byte of block k - 1.
constexpr int SPI_BLOCK = 5000;
constexpr int SPI_BYTE_AT = 100;
std::vector<std::uint8_t> spiBlocks(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> script;
    for (const std::uint8_t value : bytes)
        for (int i = 0; i < SPI_BLOCK; ++i) {
            unsigned word = i >= 10 ? 0x08 : 0;
            const int bit = (i - SPI_BYTE_AT - 4) / 4;
            if (i < SPI_BYTE_AT || i >= SPI_BYTE_AT + 40) word |= 0x04;
            else if (i >= SPI_BYTE_AT + 4 && bit < 8) {
                if ((i - SPI_BYTE_AT - 4) % 4 >= 2) word |= 0x01;
                if ((value >> (7 - bit) & 1) != 0) word |= 0x02;
            }
            script.push_back(static_cast<std::uint8_t>(((word & 0x1F) << 3) ^ 0x80));
        }
    return script;
}

// The byte on MOSI at the clock's rising edges of a capture from spiBlocks.
int spiByteOf(const Capture& capture) {
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const SampleIndex at = capture.clockOrigin + SPI_BYTE_AT + 4 + 4 * bit + 2 - 10;
        value = value << 1 | (capture.sample(at) >> 1 & 1);
    }
    return value;
}

TEST_F(CaptureCommandTest, RepeatWritesNumberedFilesAndUntilAnnotationStopsOnTheCaptureThatHoldsIt) {
    const std::vector<std::uint8_t> bytes{0x11, 0x22, 0x5A, 0x33, 0x33};
    const std::vector<std::string> trigger{"--trigger", "XXXX RXXX"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), trigger.begin(), trigger.end());
        return more;
    };
    useScriptedPortForCapture(spiBlocks(bytes));
    ASSERT_EQ(run(with({"--repeat", "3", "-o", "cap.dat"})), CAPTURE_EXIT_OK) << errors;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        DataFileContents loaded;
        ASSERT_EQ(readDataFile("cap-00" + std::to_string(k) + ".dat", loaded).status, DataFileReadStatus::Loaded);
        EXPECT_EQ(spiByteOf(loaded.capture), bytes[static_cast<std::size_t>(k - 1)]);
        EXPECT_NE(errors.find("zapla: capture " + std::to_string(k) + " of 3\n"), std::string::npos) << errors;
    }
    EXPECT_FALSE(dir.exists("cap.dat"));
    EXPECT_FALSE(dir.exists("cap-004.dat"));

    if (!decodersBuiltIn()) GTEST_SKIP() << "built without libsigrokdecode: --until-annotation has no annotations";
    const std::vector<std::string> decode{"--decode", "spi:clk=0:mosi=1:cs=2", "--until-annotation", "5a"};
    useScriptedPortForCapture(spiBlocks(bytes));
    std::vector<std::string> args = with({"-o", "hit.dat"});
    args.insert(args.end(), decode.begin(), decode.end());
    ASSERT_EQ(run(args), CAPTURE_EXIT_OK) << errors;
    DataFileContents hit;
    ASSERT_EQ(readDataFile("hit.dat", hit).status, DataFileReadStatus::Loaded);
    EXPECT_EQ(spiByteOf(hit.capture), 0x5A);
    const std::size_t miss = errors.find("zapla: capture 2: no \"5a\"\n");
    EXPECT_NE(miss, std::string::npos) << errors;
    const std::size_t found = errors.find("zapla: capture 3 holds \"5a\"\n");
    EXPECT_NE(found, std::string::npos) << errors;
    EXPECT_GT(found, miss);
    EXPECT_EQ(errors.find("zapla: capture 4"), std::string::npos) << errors;
    EXPECT_FALSE(dir.exists("hit-003.dat"));

    // Two captures, neither with the text: exit 3, nothing written.
    useScriptedPortForCapture(spiBlocks(bytes));
    args = with({"-o", "miss.dat", "--repeat", "2"});
    args.insert(args.end(), decode.begin(), decode.end());
    EXPECT_EQ(run(args), CAPTURE_EXIT_NO_CAPTURE) << errors;
    EXPECT_NE(errors.find("zapla: none of 2 captures held \"5a\" - nothing written\n"), std::string::npos) << errors;
    EXPECT_FALSE(dir.exists("miss.dat"));
    EXPECT_FALSE(dir.exists("miss-001.dat"));
}

TEST_F(CaptureCommandTest, InputThatCannotBeOpenedIsOneErrorLine) {
    EXPECT_EQ(run({"--input", "/nonexistent/parport7", "-o", "cap.dat"}), CAPTURE_EXIT_ERROR);
    EXPECT_EQ(errors, "zapla: /nonexistent/parport7: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists("cap.dat"));
}

TEST_F(CaptureCommandTest, OutputThatCannotBeCreatedIsOneErrorLine) {
    useScriptedPortForCapture(scriptWithEdgeAfter(0));
    EXPECT_EQ(run({"--trigger", "XXXX XXX1", "-o", "missing/cap.dat"}), CAPTURE_EXIT_ERROR);
    EXPECT_NE(errors.find("zapla: missing/cap.dat: cannot create: "), std::string::npos) << errors;
}

TEST_F(CaptureCommandTest, ANamedPortThatIsNotThereIsOneErrorLineAndNoSimulatorInItsPlace) {
    // A machine without parallel ports.
    useParportTree((dir.path() / "proc").string(), (dir.path() / "dev").string());
    EXPECT_EQ(run({"--input", "lpt1", "-o", "cap.dat"}), CAPTURE_EXIT_ERROR);
    useParportTree("/proc/sys/dev/parport", "/dev");
    EXPECT_EQ(errors, "zapla: lpt1: no such port on this machine (--input simulator takes the simulator)\n");
    EXPECT_FALSE(std::filesystem::exists("cap.dat"));
}

}  // namespace
}  // namespace zap

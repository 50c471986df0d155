#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/start_up.h"
#include "acquire/acquisition.h"
#include "model/analyzer_state.h"
#include "app/main_menu.h"
#include "files/file_menu.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "support/simulator_capture.h"
#include "support/binary_dir.h"
#include "support/on_time_capture.h"

namespace zap {
namespace {

const std::string EXPORT_TOOL = zap::testing::binaryDir() + "/zapla-export";

bool haveSigrokCli() { return std::system("command -v sigrok-cli >/dev/null 2>&1") == 0; }

std::string standardOutputOf(const std::string& command, int& status) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string decodedLines(const char* decoder, std::initializer_list<const char*> bytes) {
    std::string lines;
    for (const char* b : bytes) lines += std::string(decoder) + "-1: " + b + "\n";
    return lines;
}

const std::string HELLO_ZAP =
    decodedLines("uart", {"48", "45", "4C", "4C", "4F", "20", "5A", "41", "50", "0D", "0A"});
const std::string SPI_WORD = decodedLines("spi", {"5A", "C3"});

// The simulator captured through the real acquisition path, saved through
// the file menu, exported, and decoded by a tool of its own.
class SigrokInteropTest : public testing::SimulatorCaptureTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        if (!haveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed: the VCD export is not checked against it";
        SimulatorCaptureTest::SetUp();
    }

    void saveAndExport() {
        ASSERT_EQ(state().capture.lastIndex, 8190);
        console.key(KEY_F1).type("SIM.DAT\r");
        fileMenu(analyzerState().settings, analyzerState().capture);
        ASSERT_TRUE(dir.exists("SIM.DAT"));
        int status = -1;
        standardOutputOf(EXPORT_TOOL + " SIM.DAT --vcd sim.vcd", status);
        ASSERT_EQ(status, 0);
    }

    std::string sigrok(const std::string& decoder) {
        int status = -1;
        const std::string out = standardOutputOf("sigrok-cli -I vcd -i sim.vcd " + decoder + " 2>&1", status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
};

TEST_P(SigrokInteropTest, DecodesTheSimulatorsSerialLineAndSpi) {
    const auto clockCode = static_cast<std::int16_t>(GetParam());
    // At 1.49 kHz a 1 ms SPI clock phase is one sample or less: only the
    // serial line is meant to decode there.
    const bool withSpi = clockCode == 7;
    // A loaded host can deliver timer interrupts late, which stretches bits;
    // such a capture says so with its late count and may be taken again.
    // A capture on time must decode.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const bool onTime = captureSpiTransfer(clockCode);
        saveAndExport();
        if (HasFatalFailure()) return;
        const std::string uart = sigrok("-P uart:rx=ch3:baudrate=300 -A uart=rx-data");
        const std::string spi = withSpi ? sigrok("-P spi:clk=ch0:mosi=ch1:cs=ch2 -A spi=mosi-data") : SPI_WORD;
        const bool decoded = uart.find(HELLO_ZAP) != std::string::npos && spi.find(SPI_WORD) != std::string::npos;
        if (decoded) return;
        if (onTime) {
            ADD_FAILURE() << "sigrok-cli did not decode an on-time capture\nuart:\n" << uart << "spi:\n" << spi;
            return;
        }
    }
    ZAP_NO_CAPTURE_ON_TIME("every capture had late samples on this loaded machine, and none decoded");
}

INSTANTIATE_TEST_SUITE_P(ClockCodes, SigrokInteropTest, ::testing::Values(7, 5),
                         [](const ::testing::TestParamInfo<int>& test) { return "code" + std::to_string(test.param); });

}  // namespace
}  // namespace zap

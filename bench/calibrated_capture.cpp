// The calibration on this machine through the real PC layer, then a few
// captures of the simulator at the fastest clock it gives: the count, the
// rate and the late samples of each. Prints figures; never fails on them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "acquire/acquisition.h"
#include "acquire/calibration.h"
#include "model/analyzer_state.h"
#include "support/scripted_console.h"
#include "platform/pc/pc.h"

namespace {

void capture(const char* what, std::uint16_t pattern, std::uint16_t dontCare) {
    zap::ScriptedConsole console;
    const std::int64_t start = zap::monotonicNanoseconds();
    try {
        zap::runAcquisition(pattern, dontCare, 7);
    } catch (const zap::ConsoleClosed&) {
        // The late-sample message waits for a key that nobody queued.
    }
    const double seconds = static_cast<double>(zap::monotonicNanoseconds() - start) / 1e9;
    std::printf("  %-28s count %5u: %6u late of %5d stored, %.3f s\n", what, zap::analyzerState().timerDivisor,
                zap::lateTimerDeliveries(), 8190 - zap::analyzerState().capture.firstIndex + 1, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int captures = argc > 1 ? std::atoi(argv[1]) : 5;
    char folder[] = "/tmp/zap-calibration-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
    zap::AnalyzerState& s = zap::analyzerState();
    s.capture.clockSelect = 7;
    zap::startPc();
    std::printf("%s\n", zap::describeInput(zap::LPT1_STATUS_ADDRESS).c_str());

    for (int round = 0; round < 3; ++round) {
        zap::ScriptedConsole console;
        console.type("1").key(zap::keyWordForChar(' '));
        zap::runCalibration();
        std::printf("calibration %d: timerDivisor %u (%.2f kHz at clock code 7)\n", round + 1, s.timerDivisor,
                    zap::TIMER_INPUT_HZ / s.timerDivisor / 1000.0);
    }
    const std::uint16_t calibrated = s.timerDivisor;
    for (const std::uint16_t divisor : {calibrated, std::uint16_t{200}}) {
        s.timerDivisor = divisor;
        std::printf("captures at count %u (%.2f kHz):\n", divisor, zap::TIMER_INPUT_HZ / divisor / 1000.0);
        for (int i = 0; i < captures; ++i) {
            capture("all-X trigger", 0x00FF, 0x00FF);
            capture("channel 2 = 0 (SPI select)", 0x0000, 0x001B);
        }
    }
    zap::stopPc();
    std::filesystem::remove_all(folder);
    return 0;
}

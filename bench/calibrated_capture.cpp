// F8 on this machine through the real PC layer, then all-X captures of the
// simulator at the fastest clock: at the count the check held, and at the
// count the arithmetic alone gave. For each: the late samples among the kept
// ones, and how many captures keep at most 0.1 % (8 of 8192) late. Prints
// figures; never fails on them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "acquire/acquisition.h"
#include "acquire/calibration.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"
#include "support/scripted_console.h"

namespace {

constexpr unsigned MOST_LATE_KEPT = 8;

struct Outcome {
    unsigned lateKept;
    std::uint32_t lateSinceProgrammed;
};

Outcome capture(std::uint16_t pattern, std::uint16_t dontCare) {
    zap::ScriptedConsole console;
    try {
        zap::runAcquisition(pattern, dontCare, 7);
    } catch (const zap::ConsoleClosed&) {
        // The late-sample message waits for a key that nobody queued.
    }
    return {static_cast<unsigned>(zap::analyzerState().capture.late.count), zap::lateTimerDeliveries()};
}

void capturesAt(const char* what, std::uint16_t count, int captures) {
    zap::AnalyzerState& s = zap::analyzerState();
    s.timerDivisor = count;
    int good = 0;
    std::printf("%s, count %u (%.2f kHz): late kept / late since the timer was programmed:", what, count,
                zap::clockRateForDivisor(count) / 2.0 * 1000.0);
    for (int i = 0; i < captures; ++i) {
        const Outcome o = capture(0x00FF, 0x00FF);
        std::printf(" %u/%u", o.lateKept, static_cast<unsigned>(o.lateSinceProgrammed));
        if (o.lateKept <= MOST_LATE_KEPT) ++good;
    }
    std::printf("\n  %d of %d captures keep at most %u late samples\n", good, captures, MOST_LATE_KEPT);
}

}  // namespace

int main(int argc, char** argv) {
    const int captures = argc > 1 ? std::atoi(argv[1]) : 10;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    char folder[] = "/tmp/zap-calibration-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
    zap::AnalyzerState& s = zap::analyzerState();
    s.settings.clockSelect = 7;
    zap::startPc();
    std::printf("%s\n", zap::describeInput(zap::LPT1_STATUS_ADDRESS).c_str());

    for (int round = 0; round < rounds; ++round) {
        zap::ScriptedConsole console;
        console.type("1").key(zap::keyWordForChar(' '));
        zap::runCalibration();
        const zap::CalibrationReport report = zap::lastCalibrationReport();
        std::array<char, zap::CALIBRATION_REPORT_TEXT_SIZE> text{};
        std::printf("calibration %d: %s\n  arithmetic count %u, held count %u (moved by %d)\n", round + 1,
                    zap::calibrationReportText(report, text), report.arithmeticCount, report.held.count,
                    report.held.count - report.arithmeticCount);
        capturesAt("right after F8, at the held count", report.held.count, captures);
        capturesAt("at the arithmetic's count", report.arithmeticCount, captures);
    }
    zap::stopPc();
    std::filesystem::remove_all(folder);
    return 0;
}

#include "acquire/acquisition.h"

#include "acquire/acquisition_engine.h"
#include "acquire/trigger.h"
#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "model/setting_texts.h"

namespace zap {

namespace {

constexpr int STATUS_ROW = 3;
// Often enough for at least four changes a second on a loaded machine.
constexpr std::int64_t STATUS_INTERVAL_NS = 200'000'000;

void showStatus(const AcquisitionProgress& progress) {
    std::array<char, ACQUISITION_STATUS_SIZE> text{};
    moveCursor(1, STATUS_ROW);
    printFormatted("%-79s", acquisitionStatusText(progress, text));
}

void clearStatus() {
    moveCursor(1, STATUS_ROW);
    printFormatted("%79s", "");
    moveCursor(1, STATUS_ROW);
}

}  // namespace

char* acquisitionStatusText(const AcquisitionProgress& progress, std::span<char, ACQUISITION_STATUS_SIZE> buffer) {
    if (progress.triggered)
        return formatText(buffer, "TRIGGERED - %4lld OF %lld SAMPLES", static_cast<long long>(progress.samplesAfterTrigger),
                          static_cast<long long>(progress.samplesAfterTriggerWanted));
    return formatText(buffer, "WAITING FOR TRIGGER %6.1f s - ANY KEY STOPS",
                      static_cast<double>(progress.waitedNanoseconds) / 1e9);
}

void runAcquisition(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode) {
    AnalyzerState& state = analyzerState();
    CaptureSettings& settings = state.settings;
    Capture& capture = state.capture;
    const TriggerConditions trigger =
        triggerConditionsFor(pattern, dontCare, settings.triggerRising, settings.triggerFalling);
    const std::uint32_t count = timerCountFor(state.timerDivisor, clockCode);
    if (count > LARGEST_TIMER_COUNT) {
        // The low 16 bits would program a faster rate than the screens show.
        clearScreen();
        printFormatted("\nTIMER COUNT %u TOO LARGE FOR THIS CLOCK - PRESS ANY KEY\n", static_cast<unsigned>(count));
        getChar();
        return;
    }

    clearScreen();
    // The timer runs from timerDivisor, so the rate figures must say so too,
    // whatever a data-file load or a calibration left in them.
    settings.clockRate = clockRateForDivisor(state.timerDivisor);
    std::array<char, CLOCK_TEXT_SIZE> clock{};
    std::array<char, TRIGGER_TEXT_SIZE> triggerTextBuffer{};
    printFormatted("\nACQUIRING DATA with TRIGGER - %s  and CLOCK - %s\n",
                   triggerText(pattern, dontCare, settings.triggerRising, settings.triggerFalling, triggerTextBuffer),
                   clockText(clockCode, settings.clockRate, clock));

    std::int64_t nextStatus = 0;
    int stoppingKey = -1;
    const auto poll = [&](const AcquisitionProgress& progress) {
        if (progress.waitedNanoseconds >= nextStatus) {
            showStatus(progress);
            nextStatus = progress.waitedNanoseconds + STATUS_INTERVAL_NS;
        }
        if (!keyReady()) return true;
        stoppingKey = getChar();
        return false;
    };
    const AcquisitionEnd end = acquireSamples(trigger, static_cast<std::uint16_t>(count & 0xFFFF), capture, poll);
    capture.timeBase = TimeBase::ofTimer(settings.clockRate, clockCode);
    clearStatus();
    printFormatted("ACQUISITION COMPLETE LOADING DATA\n");
    if (end == AcquisitionEnd::StoppedBeforeTrigger) {
        // The rest of a function key that stopped the run is no answer.
        if (stoppingKey == 0) getChar();
        printFormatted("STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY\n");
        getChar();
    }
    if (capture.late.count != 0) {
        printFormatted("%llu SAMPLES LATE - TIMES MAY BE OFF - PRESS ANY KEY\n",
                       static_cast<unsigned long long>(capture.late.count));
        getChar();
    }
}

}  // namespace zap

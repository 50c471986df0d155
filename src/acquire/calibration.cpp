#include "acquire/calibration.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "model/configuration_file.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/pc/pc.h"
#include "platform/pc/scoped_handler.h"

namespace zap {

namespace {

constexpr int CALIBRATION_REPORT_ROW = 3;
constexpr const char* MEASURING_TEXT = "MEASURING THE SAMPLING ON LPT%c - PLEASE WAIT";
constexpr const char* CHECKING_TEXT = "MEASURING THE SAMPLING ON LPT%c - CHECKING COUNT %u HOLDS";

// All zero until the first calibration has finished its check.
CalibrationReport lastReport;
std::atomic<std::uint32_t> checkedDeliveries{0};

// Counts the delivery and then does the full sampling work, so the check loads the timer as a real
// capture would.
void checkingHandler() {
    checkedDeliveries.fetch_add(1, std::memory_order_relaxed);
    samplingHandler();
}

// The share of late deliveries with the sampling handler waiting for a
// trigger that never fires, the timer at count, for HOLD_CHECK_SECONDS.
double lateShareAt(std::uint16_t count) {
    SamplerState& s = samplerState();
    armTrigger(s, TimedTriggerBytes{TriggerBytes{0, 1, 0, 0}});
    s.triggered.store(0, std::memory_order_relaxed);
    s.capturing.store(1, std::memory_order_release);
    checkedDeliveries.store(0, std::memory_order_relaxed);
    std::uint32_t late = 0;
    {
        const ScopedHandler checking(TIMER_VECTOR, checkingHandler, count);
        std::this_thread::sleep_for(std::chrono::duration<double>(HOLD_CHECK_SECONDS));
        late = lateTimerDeliveries();
    }
    const std::uint32_t delivered = checkedDeliveries.load(std::memory_order_relaxed);
    return delivered == 0 ? 1.0 : static_cast<double>(late) / delivered;
}

// The sampler as the measurement loops left it, put back after the check.
struct SamplerSnapshot {
    std::array<std::uint8_t, RING_SIZE> ring{};
    std::uint16_t ringIndex = 0;
    std::uint8_t ringWrapped = 0, capturing = 0, triggered = 0, mask = 0, value = 0, edgeMask = 0, edgePrevious = 0;
    std::uint16_t postTriggerCount = 0;

    // Take it only while no handler is storing, or the fields may not belong together. The late
    // marks and lateCountSeen are left out: a capture sets its own baseline and uses only marks of
    // positions it wrote.
    explicit SamplerSnapshot(const SamplerState& s) {
        for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = s.ring[i].load(std::memory_order_relaxed);
        ringIndex = s.ringIndex.load(std::memory_order_relaxed);
        ringWrapped = s.ringWrapped.load(std::memory_order_relaxed);
        capturing = s.capturing.load(std::memory_order_relaxed);
        triggered = s.triggered.load(std::memory_order_relaxed);
        mask = s.triggerMaskByte.load(std::memory_order_relaxed);
        value = s.triggerValueByte.load(std::memory_order_relaxed);
        edgeMask = s.triggerEdgeMaskByte.load(std::memory_order_relaxed);
        edgePrevious = s.triggerEdgePreviousByte.load(std::memory_order_relaxed);
        postTriggerCount = s.postTriggerCount.load(std::memory_order_relaxed);
    }
    void restore(SamplerState& s) const {
        for (std::size_t i = 0; i < ring.size(); ++i) s.ring[i].store(ring[i], std::memory_order_relaxed);
        s.ringIndex.store(ringIndex, std::memory_order_relaxed);
        s.ringWrapped.store(ringWrapped, std::memory_order_relaxed);
        s.triggered.store(triggered, std::memory_order_relaxed);
        s.triggerMaskByte.store(mask, std::memory_order_relaxed);
        s.triggerValueByte.store(value, std::memory_order_relaxed);
        s.triggerEdgeMaskByte.store(edgeMask, std::memory_order_relaxed);
        s.triggerEdgePreviousByte.store(edgePrevious, std::memory_order_relaxed);
        s.postTriggerCount.store(postTriggerCount, std::memory_order_relaxed);
        // Last and with release, as the sampler's contract asks, so a handler that sees capturing
        // set also sees the restored fields.
        s.capturing.store(capturing, std::memory_order_release);
    }
};

// Two rows below the prompt, whose line the completion text goes on ending;
// in two lines when it is wider than the screen.
void showCalibrationReport(const CalibrationReport& report) {
    std::array<char, CALIBRATION_REPORT_TEXT_SIZE> buffer{};
    const std::string text = calibrationReportText(report, buffer);
    std::string first = text;
    std::string second;
    if (text.size() > static_cast<std::size_t>(TextScreen::COLUMNS)) {
        const std::size_t split = text.rfind(" - ");
        first = text.substr(0, split + 2);
        second = text.substr(split + 3);
    }
    const int column = textScreen().cursorColumn();
    const int row = textScreen().cursorRow();
    const int reportRow = row + CALIBRATION_REPORT_ROW - 1;
    if (reportRow + 1 > screenRows()) {
        printFormatted("\n%s\n%s%s", first.c_str(), second.c_str(), second.empty() ? "" : "\n");
        return;
    }
    // Over the line that stood there while it measured.
    moveCursor(1, reportRow);
    printFormatted("%-79s", first.c_str());
    moveCursor(1, reportRow + 1);
    printFormatted("%s", second.c_str());
    moveCursor(column, row);
}

// Two rows below the prompt while the measurement runs, the cursor back
// after the prompt's echo.
void showMeasuring(const char* format, char port, unsigned count = 0) {
    const int column = textScreen().cursorColumn();
    const int row = textScreen().cursorRow();
    const int measuringRow = row + CALIBRATION_REPORT_ROW - 1;
    if (measuringRow > screenRows()) return;
    moveCursor(1, measuringRow);
    printFormatted(format, port, count);
    printFormatted("%*s", 79 - (textScreen().cursorColumn() - 1), "");
    moveCursor(column, row);
    presentConsole();
}

// Spins until the tick changes, so the caller's loop starts at the beginning of a tick and gets
// nearly all of it. It would never return with a standing tick, hence startPc comes first in
// runCalibration.
std::uint32_t waitForTickEdge() {
    const std::uint32_t first = readTickCount();
    std::uint32_t now = first;
    while (now == first) now = readTickCount();
    return now;
}

}  // namespace

// A tick is 65536 timer counts, so 65536 plain passes cost 1 count each and 16384 handler passes
// cost 4, giving 3 for the invocation. The result is negative when the handler loop made more
// passes.
double invocationCostCounts(std::uint32_t plainPasses, std::uint32_t handlerPasses) {
    // Each loop starts just after an edge it saw, so a pass count of 0 only
    // comes from a thread held off for a whole tick: count it as one.
    const double a = TICK_SECONDS / std::max<std::uint32_t>(plainPasses, 1);
    const double b = TICK_SECONDS / std::max<std::uint32_t>(handlerPasses, 1);
    return (b - a) / TIMER_COUNT_SECONDS;
}

// A cost of 0.09 becomes 1.0899, is cut to 1 and gives 11; exactly 3.0 stays 3 and gives 13.
// Negative costs wrap in 16 bits: -3 is cut to -2, becomes 65534, and the margin brings it round
// to 8.
std::uint16_t calibratedTimerDivisor(double costCounts) {
    double rounded = std::trunc(costCounts + COST_ROUNDING_ADDEND);
    // Keeps the conversion defined for any cost; the low 16 bits are taken after it.
    if (!std::isfinite(rounded)) rounded = 0.0;
    rounded = std::clamp(rounded, -1e15, 1e15);
    const auto k = static_cast<std::uint16_t>(static_cast<std::int64_t>(rounded) & 0xFFFF);
    return static_cast<std::uint16_t>(k + CALIBRATION_MARGIN);
}

// From 11 the counts tried are 11, 13, 16, 20, 25 and so on. Each step adds at least one up to the
// cap, so the loop ends. The cap is returned even if it did not hold, which only lateShare then
// tells. A candidate of 0 is tried as 1, and one above the cap is tried once and kept.
HeldCount holdingCount(std::uint16_t candidate, const std::function<double(std::uint16_t)>& lateShareAt) {
    HeldCount held{std::max<std::uint16_t>(candidate, 1), 0.0};
    for (;;) {
        held.lateShare = lateShareAt(held.count);
        if (held.lateShare <= HOLD_LATE_SHARE || held.count >= SLOWEST_CALIBRATED_COUNT) return held;
        held.count = raisedCount(held.count);
    }
}

CalibrationReport lastCalibrationReport() { return lastReport; }

char* calibrationReportText(const CalibrationReport& report, std::span<char, CALIBRATION_REPORT_TEXT_SIZE> buffer) {
    const double fastestKhz =
        static_cast<double>(clockRateForDivisor(report.held.count)) / periodMultiplier(7) * 1000.0;
    return formatText(buffer, "HANDLER %.2f COUNTS - FASTEST CLOCK %.2f Khz (COUNT %u) - HELD WITH %.2f %% LATE",
                      report.handlerCostCounts, fastestKhz, static_cast<unsigned>(report.held.count),
                      report.held.lateShare * 100.0);
}

// Takes the values from the analyzer state, so they must be set before the call. If the file
// cannot be written, the state keeps them for the running program.
void writeConfiguration() {
    const AnalyzerState& s = analyzerState();
    if (!writeConfigurationFile(CONFIG_FILE_NAME, s.portAddress, s.timerDivisor, s.channelNamesLine)) {
        clearScreen();
        printFormatted("CAN NOT OPEN CONFIG FILE - PRESS ANY KEY\n");
        getChar();
        return;
    }
    printFormatted("complete - press any key\n");
    getChar();
}

void runCalibration() {
    AnalyzerState& state = analyzerState();
    SamplerState& s = samplerState();
    // The loops are delimited by the BIOS tick, which the timer thread drives.
    startPc();
    printFormatted("Select port LPT1 or LPT2 (1/2) :");
    CalibrationKey choice = CalibrationKey::Help;
    while (choice == CalibrationKey::Help) {
        const KeyBinding<CalibrationKey>* entry =
            findKeyBinding(CALIBRATION_KEYS, static_cast<KeyWord>(static_cast<unsigned char>(getChar())));
        if (entry == nullptr) continue;
        choice = entry->action;
        if (choice == CalibrationKey::Help) {
            const std::vector<HelpLine> lines = keyHelpOf(CALIBRATION_KEYS);
            showKeyHelp("CALIBRATION", lines);
        }
    }
    const char port = choice == CalibrationKey::Lpt1 ? '1' : '2';
    // The digit typed, and a line while the measurement runs.
    printFormatted("%c ", port);
    showMeasuring(MEASURING_TEXT, port);
    const std::uint16_t address = choice == CalibrationKey::Lpt1 ? LPT1_STATUS_ADDRESS : LPT2_STATUS_ADDRESS;
    // The port is found and opened here, not in the first measured read.
    selectStatusPort(address);
    state.portAddress.store(address, std::memory_order_relaxed);

    ScopedHandler measured(CALIBRATION_VECTOR, samplingHandler);

    // Both loops do the same bookkeeping, so the difference of their pass
    // times is the invocation alone. Storing 0xFFFF on every pass keeps every
    // invocation on the store, wrap and countdown path however many it makes.
    std::uint32_t plainPasses = 0;
    std::uint32_t tick = waitForTickEdge();
    while (readTickCount() == tick) {
        s.ringIndex.store(0x1FFF, std::memory_order_relaxed);
        s.postTriggerCount.store(0xFFFF, std::memory_order_relaxed);
        ++plainPasses;
    }

    s.postTriggerCount.store(0xFFFF, std::memory_order_relaxed);
    s.triggered.store(1, std::memory_order_relaxed);
    s.capturing.store(1, std::memory_order_release);

    std::uint32_t handlerPasses = 0;
    tick = waitForTickEdge();
    while (readTickCount() == tick) {
        s.ringIndex.store(0x1FFF, std::memory_order_relaxed);
        s.postTriggerCount.store(0xFFFF, std::memory_order_relaxed);
        ++handlerPasses;
        raiseInterrupt(CALIBRATION_VECTOR);
    }

    measured.release();

    CalibrationReport report;
    report.handlerCostCounts = invocationCostCounts(plainPasses, handlerPasses);
    report.arithmeticCount = calibratedTimerDivisor(report.handlerCostCounts);
    {
        const SamplerSnapshot loopsLeft(s);
        report.held = holdingCount(report.arithmeticCount, [&](std::uint16_t count) {
            showMeasuring(CHECKING_TEXT, port, count);
            return lateShareAt(count);
        });
        loopsLeft.restore(s);
    }
    lastReport = report;
    state.timerDivisor = report.held.count;
    state.settings.clockRate = clockRateForDivisor(state.timerDivisor);

    showCalibrationReport(report);
    writeConfiguration();
}

}  // namespace zap

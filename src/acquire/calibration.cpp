#include "acquire/calibration.h"

#include <algorithm>
#include <cmath>

#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "model/analyzer_state.h"
#include "model/configuration_file.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "platform/pc/scoped_handler.h"

namespace zap {

namespace {

std::uint32_t waitForTickEdge() {
    const std::uint32_t first = readTickCount();
    std::uint32_t now = first;
    while (now == first) now = readTickCount();
    return now;
}

}  // namespace

double invocationCostCounts(std::uint32_t plainPasses, std::uint32_t handlerPasses) {
    // Each loop starts just after an edge it saw, so a pass count of 0 only
    // comes from a thread held off for a whole tick: count it as one.
    const double a = TICK_SECONDS / std::max<std::uint32_t>(plainPasses, 1);
    const double b = TICK_SECONDS / std::max<std::uint32_t>(handlerPasses, 1);
    return (b - a) / TIMER_COUNT_SECONDS;
}

std::uint16_t calibratedTimerDivisor(double costCounts) {
    double rounded = std::trunc(costCounts + COST_ROUNDING_ADDEND);
    // Keeps the conversion defined for any cost; the low 16 bits are taken after it.
    if (!std::isfinite(rounded)) rounded = 0.0;
    rounded = std::clamp(rounded, -1e15, 1e15);
    const auto k = static_cast<std::uint16_t>(static_cast<std::int64_t>(rounded) & 0xFFFF);
    return static_cast<std::uint16_t>(k + CALIBRATION_MARGIN);
}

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
    int choice = 0;
    while (choice != '1' && choice != '2') choice = getChar();
    const std::uint16_t address = choice == '1' ? LPT1_STATUS_ADDRESS : LPT2_STATUS_ADDRESS;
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

    state.timerDivisor = calibratedTimerDivisor(invocationCostCounts(plainPasses, handlerPasses));
    state.capture.clockRate = clockRateForDivisor(state.timerDivisor);
    writeConfiguration();
}

}  // namespace zap

// How closely the timer thread keeps its schedule: lateness of every
// delivery against t0 + n x period, late deliveries, achieved rate and CPU,
// at the counts the capture uses; the cost of one raiseInterrupt and of the
// sampling handler while it waits for a trigger.
// Prints figures; never fails on them.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "acquire/trigger.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::size_t MAX_RECORDED = 1'000'000;
std::vector<std::int64_t> lateness(MAX_RECORDED);
std::atomic<std::size_t> recorded{0};

void measuringHandler() {
    const std::int64_t now = zap::monotonicNanoseconds();
    const std::size_t n = recorded.load(std::memory_order_relaxed);
    if (n < MAX_RECORDED) {
        lateness[n] = now - zap::timerDeliveryDeadline();
        recorded.store(n + 1, std::memory_order_relaxed);
    }
    zap::endOfInterrupt();
}

std::atomic<std::uint8_t> lastRead{0};

void simulatorReadingHandler() {
    lastRead.store(zap::readStatusPort(zap::LPT1_STATUS_ADDRESS), std::memory_order_relaxed);
    zap::endOfInterrupt();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentileMicroseconds(const std::vector<std::int64_t>& sorted, double fraction) {
    if (sorted.empty()) return 0.0;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return static_cast<double>(sorted[index]) / 1000.0;
}

void measureCount(std::uint16_t count, double seconds) {
    const zap::InterruptHandler saved = zap::getVector(zap::TIMER_VECTOR);
    recorded.store(0);
    zap::setVector(zap::TIMER_VECTOR, measuringHandler);
    const double cpuBefore = processCpuSeconds();
    const std::int64_t start = zap::monotonicNanoseconds();
    zap::setTimerCount(count);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::uint32_t late = zap::lateTimerDeliveries();
    zap::restoreTickRate();
    const std::int64_t elapsed = zap::monotonicNanoseconds() - start;
    zap::setVector(zap::TIMER_VECTOR, saved);
    const double cpu = processCpuSeconds() - cpuBefore;

    std::vector<std::int64_t> sorted(lateness.begin(), lateness.begin() + static_cast<std::ptrdiff_t>(recorded.load()));
    std::sort(sorted.begin(), sorted.end());
    const double rate = static_cast<double>(sorted.size()) / (static_cast<double>(elapsed) / 1e9);
    std::printf("%5u %9.3f %8.2f %8.2f %8.2f %9.2f %8u %7.3f%% %9.1f %6.1f%%\n", count, zap::TIMER_INPUT_HZ / count / 1000.0,
                percentileMicroseconds(sorted, 0.50), percentileMicroseconds(sorted, 0.99),
                percentileMicroseconds(sorted, 0.999), sorted.empty() ? 0.0 : static_cast<double>(sorted.back()) / 1000.0,
                late, sorted.empty() ? 0.0 : 100.0 * late / static_cast<double>(sorted.size()), rate,
                100.0 * cpu / (static_cast<double>(elapsed) / 1e9));
}

void measureIdle(double seconds) {
    const double cpuBefore = processCpuSeconds();
    const std::int64_t start = zap::monotonicNanoseconds();
    const std::uint32_t ticksBefore = zap::readTickCount();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = static_cast<double>(zap::monotonicNanoseconds() - start) / 1e9;
    std::printf("BIOS tick rate (count 65536): %.2f ticks/s, CPU %.2f%% of a core\n",
                (zap::readTickCount() - ticksBefore) / wall, 100.0 * (processCpuSeconds() - cpuBefore) / wall);
}

void measureRaiseInterrupt() {
    const zap::InterruptHandler saved = zap::getVector(zap::CALIBRATION_VECTOR);
    zap::setVector(zap::CALIBRATION_VECTOR, simulatorReadingHandler);
    constexpr int calls = 2'000'000;
    for (int i = 0; i < calls / 10; ++i) zap::raiseInterrupt(zap::CALIBRATION_VECTOR);
    std::int64_t start = zap::monotonicNanoseconds();
    for (int i = 0; i < calls; ++i) zap::raiseInterrupt(zap::CALIBRATION_VECTOR);
    const double raised = static_cast<double>(zap::monotonicNanoseconds() - start) / calls;
    start = zap::monotonicNanoseconds();
    for (int i = 0; i < calls; ++i) simulatorReadingHandler();
    const double direct = static_cast<double>(zap::monotonicNanoseconds() - start) / calls;
    zap::setVector(zap::CALIBRATION_VECTOR, saved);
    std::printf("raiseInterrupt of a handler reading the simulator: %.1f ns (the handler called directly: %.1f ns)\n",
                raised, direct);
    std::printf("  = %.3f timer counts at 1,192,500 Hz\n", raised * 1e-9 * 1192500.0);
}

// The handler as a capture runs it before the trigger, called directly, with
// a level trigger and with an edge trigger that never fire on the simulator.
void measureSamplingHandler() {
    zap::SamplerState& s = zap::samplerState();
    zap::analyzerState().portAddress = zap::LPT1_STATUS_ADDRESS;
    struct Case {
        const char* what;
        zap::TriggerConditions trigger;
    };
    using C = zap::TriggerCondition;
    const Case cases[] = {
        {"level trigger XXX1 X0XX", {C::DontCare, C::DontCare, C::Low, C::DontCare, C::High}},
        {"edge trigger  XXXR X0XX", {C::DontCare, C::DontCare, C::Low, C::DontCare, C::Rising}},
    };
    constexpr int calls = 5'000'000;
    for (const Case& c : cases) {
        const zap::TriggerBytes bytes = zap::triggerBytesFor(c.trigger);
        s.triggerMaskByte = bytes.mask;
        s.triggerValueByte = bytes.value;
        s.triggerEdgeMaskByte = bytes.edgeMask;
        s.triggerEdgePreviousByte = bytes.edgePrevious;
        s.triggered = 0;
        s.capturing = 1;
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const std::int64_t start = zap::monotonicNanoseconds();
            for (int i = 0; i < calls; ++i) zap::samplingHandler();
            best = std::min(best, static_cast<double>(zap::monotonicNanoseconds() - start) / calls);
        }
        s.capturing = 0;
        std::printf("sampling handler waiting, %s: %.2f ns (best of 5) = %.4f timer counts\n", c.what, best,
                    best * 1e-9 * zap::TIMER_INPUT_HZ);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::printf("%s\n", zap::describeInput(zap::LPT1_STATUS_ADDRESS).c_str());
    zap::startPc();
    measureIdle(1.0);
    std::printf("%5s %9s %8s %8s %8s %9s %8s %8s %9s %7s\n", "count", "kHz", "p50 us", "p99 us", "p99.9us", "max us",
                "late", "late%", "rate Hz", "CPU");
    for (const std::uint16_t count : {200, 20, 12}) measureCount(count, seconds);
    measureRaiseInterrupt();
    measureSamplingHandler();
    zap::stopPc();
    return 0;
}

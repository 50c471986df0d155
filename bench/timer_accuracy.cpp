// How closely the timer thread keeps its schedule: lateness of every
// delivery against t0 + n x period, late deliveries and CPU at the counts the
// capture uses; the cost of one raiseInterrupt and of the sampling handler
// while it waits for a trigger.
// No timer thread can be more punctual than the machine lets a thread run,
// so the same schedule is kept for as long by two threads that "deliver" at
// zero cost: one that does nothing but read the clock (a spinner; its gaps
// longer than one period are counted too), and one that sleeps in
// clock_nanosleep to each deadline under the policy our sleeping thread gets
// (SCHED_FIFO 10 where the process may). Their late deliveries and lateness
// are the floors our figures are set against; the ratio is to the better
// one. The three take turns a second at a time, so a change in the machine's
// load falls on all alike, and each floor is one thread for the whole run,
// as ours is.
// Prints figures; never fails on them.
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "platform/pc/interval_timer.h"
#include "platform/pc/pc.h"
#include "platform/pc/sampler_policy.h"

namespace {

// Caps both the handler's and the spinner's records. At count 12 the timer delivers about 99,400
// times a second, so the default 5 seconds fill about half of it. Deliveries past the cap are
// still counted as late, but no longer enter the percentiles.
constexpr std::size_t MAX_RECORDED = 1'000'000;
// Sized in full before any timing, so the handler never allocates. Only the first recorded entries
// belong to the current count; what lies beyond them may be left over from an earlier one.
std::vector<std::int64_t> lateness(MAX_RECORDED);
std::atomic<std::size_t> recorded{0};

// Stands in the timer vector while measureOurs runs. The clock is read before anything else, so
// the handler's own bookkeeping is not counted as lateness.
void measuringHandler() {
    const std::int64_t now = zap::monotonicNanoseconds();
    const std::size_t n = recorded.load(std::memory_order_relaxed);
    // A plain load and a later store, not an atomic increment: this is correct only while one
    // thread at a time runs the handler.
    if (n < MAX_RECORDED) {
        lateness[n] = now - zap::timerDeliveryDeadline();
        recorded.store(n + 1, std::memory_order_relaxed);
    }
    zap::endOfInterrupt();
}

// The store into this atomic is part of the handler's cost, in the raised loop and in the direct
// one alike, so it cancels out when the two are compared.
std::atomic<std::uint8_t> lastRead{0};

void simulatorReadingHandler() {
    lastRead.store(zap::readStatusPort(zap::LPT1_STATUS_ADDRESS), std::memory_order_relaxed);
    zap::endOfInterrupt();
}

// User plus system time of the whole process, all threads together. The timer thread is therefore
// included even though the main thread is the one asking.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// All four figures are in microseconds, while the recorded values are nanoseconds.
struct Lateness {
    double p50 = 0;
    double p99 = 0;
    double p999 = 0;
    double max = 0;
};

// Takes its own copy because it sorts. A percentile is the element at the rounded-down position,
// without interpolation: of 1000 values p50 is index 499, p99 index 989 and p99.9 index 998. No
// values at all give zeros.
Lateness latenessMicroseconds(std::vector<std::int64_t> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double fraction) {
        return static_cast<double>(values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))]) /
               1000.0;
    };
    return {at(0.50), at(0.99), at(0.999), static_cast<double>(values.back()) / 1000.0};
}

// Adds up over all the turns of one count; measureFloor only ever appends to it.
struct Floor {
    std::uint32_t late = 0;
    std::uint64_t gapsOverPeriod = 0;
    std::vector<std::int64_t> delays;
};

// Counts the deadlines due at now as delivered, the late ones among them.
void deliverDue(std::int64_t now, std::int64_t period, std::int64_t t0, std::uint32_t clocks, std::uint64_t& n,
                std::int64_t& deadline, Floor& floor) {
    while (deadline <= now) {
        if (now - deadline > period) ++floor.late;
        if (floor.delays.size() < MAX_RECORDED) floor.delays.push_back(now - deadline);
        deadline = zap::timerDeadline(t0, clocks, ++n);
    }
}

// A thread that lives as long as ours and waits, asleep, between its turns,
// so that what the scheduler remembers of a thread's past (a spinner that
// took its share is preempted sooner) weighs on the floors as on ours.
class FloorThread {
public:
    explicit FloorThread(std::function<void()> setUp) : thread_([this, setUp] { run(setUp); }) {}
    ~FloorThread() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // Runs work on the thread and returns when it is done.
    void runTurn(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !work_; });
    }

private:
    void run(const std::function<void()>& setUp) {
        setUp();
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return quit_ || work_; });
            if (quit_) return;
            lock.unlock();
            work_();
            lock.lock();
            work_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;
    bool quit_ = false;
    std::thread thread_;
};

FloorThread& spinningFloorThread() {
    static FloorThread thread([] {});
    return thread;
}

FloorThread& sleepingFloorThread() {
    static FloorThread thread([] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        zap::enterRealTimePolicy();
    });
    return thread;
}

void measureSpinningFloor(std::uint16_t count, double seconds, Floor& floor) {
    const std::uint32_t clocks = count == 0 ? 65536 : count;
    const std::int64_t period = zap::timerPeriodNanoseconds(count);
    spinningFloorThread().runTurn([&] {
        const std::int64_t t0 = zap::monotonicNanoseconds();
        const std::int64_t end = t0 + static_cast<std::int64_t>(seconds * 1e9);
        std::uint64_t n = 1;
        std::int64_t deadline = zap::timerDeadline(t0, clocks, n);
        std::int64_t last = t0;
        while (last < end) {
            const std::int64_t now = zap::monotonicNanoseconds();
            if (now - last > period) ++floor.gapsOverPeriod;
            last = now;
            deliverDue(now, period, t0, clocks, n, deadline, floor);
        }
    });
}

void measureSleepingFloor(std::uint16_t count, double seconds, Floor& floor) {
    const std::uint32_t clocks = count == 0 ? 65536 : count;
    const std::int64_t period = zap::timerPeriodNanoseconds(count);
    sleepingFloorThread().runTurn([&] {
        const std::int64_t t0 = zap::monotonicNanoseconds();
        const std::int64_t end = t0 + static_cast<std::int64_t>(seconds * 1e9);
        std::uint64_t n = 1;
        std::int64_t deadline = zap::timerDeadline(t0, clocks, n);
        for (std::int64_t now = t0; now < end;) {
            const timespec at{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            now = zap::monotonicNanoseconds();
            deliverDue(now, period, t0, clocks, n, deadline, floor);
        }
    });
}

struct Ours {
    std::uint32_t late = 0;
    double cpuSeconds = 0;
    double seconds = 0;
    // Every regime the thread showed at the end of a turn.
    std::string policies;
};

void measureOurs(std::uint16_t count, double seconds, Ours& ours) {
    const zap::InterruptHandler saved = zap::getVector(zap::TIMER_VECTOR);
    zap::setVector(zap::TIMER_VECTOR, measuringHandler);
    const double cpuBefore = processCpuSeconds();
    const std::int64_t start = zap::monotonicNanoseconds();
    zap::setTimerCount(count);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    ours.late += zap::lateTimerDeliveries();
    const std::string policy = zap::samplerPolicyText();
    if (ours.policies.find(policy) == std::string::npos) ours.policies += (ours.policies.empty() ? "" : " / ") + policy;
    zap::restoreTickRate();
    ours.seconds += static_cast<double>(zap::monotonicNanoseconds() - start) / 1e9;
    zap::setVector(zap::TIMER_VECTOR, saved);
    ours.cpuSeconds += processCpuSeconds() - cpuBefore;
}

std::string ratioText(std::uint32_t late, std::uint32_t floor) {
    char text[16] = "-";
    if (floor != 0) {
        std::snprintf(text, sizeof text, "%.2fx", static_cast<double>(late) / floor);
    } else if (late != 0) {
        std::snprintf(text, sizeof text, "inf");
    }
    return text;
}

void measureCount(std::uint16_t count, double seconds) {
    Floor spinning;
    Floor sleeping;
    spinning.delays.reserve(MAX_RECORDED);
    sleeping.delays.reserve(MAX_RECORDED);
    Ours ours;
    recorded.store(0);
    for (double left = seconds; left > 0; left -= 1.0) {
        measureSpinningFloor(count, std::min(left, 1.0), spinning);
        measureSleepingFloor(count, std::min(left, 1.0), sleeping);
        measureOurs(count, std::min(left, 1.0), ours);
    }
    const std::uint32_t late = ours.late;
    const Lateness spinLateness = latenessMicroseconds(std::move(spinning.delays));
    const Lateness sleepLateness = latenessMicroseconds(std::move(sleeping.delays));
    const Lateness oursLateness =
        latenessMicroseconds({lateness.begin(), lateness.begin() + static_cast<std::ptrdiff_t>(recorded.load())});
    std::printf("%5u %7.3f | %6.2f %7.2f %8.2f %6u | %6u %6lu %7.2f %8.2f | %6u %7.2f %8.2f | %6s | %5.1f%%  %s\n",
                count, zap::TIMER_INPUT_HZ / count / 1000.0, oursLateness.p50, oursLateness.p999, oursLateness.max,
                late, spinning.late, static_cast<unsigned long>(spinning.gapsOverPeriod), spinLateness.p999,
                spinLateness.max, sleeping.late, sleepLateness.p999, sleepLateness.max,
                ratioText(late, std::min(spinning.late, sleeping.late)).c_str(), 100.0 * ours.cpuSeconds / ours.seconds,
                ours.policies.c_str());
}

// Needs the timer at its default rate, where about 18.2 ticks a second are expected. Only whole
// ticks are counted, so a one-second run shows roughly 18 or 19.
void measureIdle(double seconds) {
    const double cpuBefore = processCpuSeconds();
    const std::int64_t start = zap::monotonicNanoseconds();
    const std::uint32_t ticksBefore = zap::readTickCount();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = static_cast<double>(zap::monotonicNanoseconds() - start) / 1e9;
    std::printf("BIOS tick rate (count 65536): %.2f ticks/s, CPU %.2f%% of a core, sampler %s\n",
                (zap::readTickCount() - ticksBefore) / wall, 100.0 * (processCpuSeconds() - cpuBefore) / wall,
                zap::samplerPolicyText());
}

// Times the same handler twice, through the vector and by a direct call; the difference is the
// price of the dispatch. The vector's former handler is put back afterwards.
void measureRaiseInterrupt() {
    const zap::InterruptHandler saved = zap::getVector(zap::CALIBRATION_VECTOR);
    zap::setVector(zap::CALIBRATION_VECTOR, simulatorReadingHandler);
    constexpr int calls = 2'000'000;
    // 200,000 calls that are not timed, so that caches and branch prediction have settled before
    // the clock starts.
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
    // One timer count lasts about 838 ns, so a call of 100 ns comes to about 0.119 counts.
    std::printf("  = %.3f timer counts\n", raised * 1e-9 * zap::TIMER_INPUT_HZ);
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
    // The texts show the highest channel on the left, while the arrays start at channel 0. In both
    // cases channel 2 must be low, and channel 4 high or rising.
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
        // Not triggered but capturing is the waiting state to be measured. It is set by hand
        // because no acquisition is started here.
        s.triggered = 0;
        s.capturing = 1;
        // The fastest of the rounds is kept, since other load on the machine can only make a round
        // slower.
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const std::int64_t start = zap::monotonicNanoseconds();
            for (int i = 0; i < calls; ++i) zap::samplingHandler();
            best = std::min(best, static_cast<double>(zap::monotonicNanoseconds() - start) / calls);
        }
        // The sampler state is shared with real captures, so it must not be left marked as
        // capturing.
        s.capturing = 0;
        std::printf("sampling handler waiting, %s: %.2f ns (best of 5) = %.4f timer counts\n", c.what, best,
                    best * 1e-9 * zap::TIMER_INPUT_HZ);
    }
}

}  // namespace

// Arguments: seconds per count (5), then the counts (3200 200 60 20 12).
int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::vector<std::uint16_t> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(static_cast<std::uint16_t>(std::atoi(argv[i])));
    if (counts.empty()) counts = {3200, 200, 60, 20, 12};
    std::printf("%s\n", zap::describeInput(zap::LPT1_STATUS_ADDRESS).c_str());
    zap::startPc();
    measureIdle(1.0);
    std::printf("%5s %7s | %-36s | %-37s | %-24s | %6s |\n", "", "", "our deliveries", "floor: a spinning deliverer",
                "floor: a sleeping one", "late");
    std::printf("%5s %7s | %6s %7s %8s %6s | %6s %6s %7s %8s | %6s %7s %8s | %6s | %6s  %s\n", "count", "kHz", "p50us",
                "p99.9us", "max us", "late", "late", "gaps", "p99.9us", "max us", "late", "p99.9us", "max us", "ratio",
                "CPU", "regime");
    std::printf("%5s %7s   %-36s   %-37s   %-24s   %s\n", "", "", "", "", "", "(to the better floor)");
    for (const std::uint16_t count : counts) measureCount(count, seconds);
    measureRaiseInterrupt();
    measureSamplingHandler();
    zap::stopPc();
    return 0;
}

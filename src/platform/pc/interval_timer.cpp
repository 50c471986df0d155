/*
 * Runs a thread that delivers timer interrupts at deadlines derived from the programmed count.
 * Setting a count stores it and raises a generation number; the thread checks that number in each
 * of its waits and starts a new schedule when it has moved. Deadlines are computed from the
 * schedule's start and the delivery number, not by adding up periods, so rounding does not build
 * up. Starting and stopping the thread are serialised by a lock of their own.
 */
#include "platform/pc/interval_timer.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/pc/interrupt_controller.h"
#include "platform/pc/pc.h"
#include "platform/pc/sampler_policy.h"
#include "platform/pc/spin_margin.h"

namespace zap {

namespace {

// Periods up to this are spun throughout: a sleep would cost more than it saves.
constexpr std::int64_t SPIN_ONLY_PERIOD_NS = 50'000;
// A thread held off this long (a suspend, a stalled machine) starts a new
// schedule instead of making up every missed delivery back to back.
constexpr std::int64_t RESCHEDULE_AFTER_NS = 50'000'000;
constexpr std::int64_t IN_SERVICE_POLL_NS = 100'000;
constexpr std::uint32_t BIOS_CLOCKS = 65536;

std::mutex scheduleMutex;
std::condition_variable scheduleChanged;
std::atomic<std::uint32_t> programmedClocks{BIOS_CLOCKS};
std::atomic<std::uint64_t> scheduleGeneration{0};
std::atomic<bool> stopping{false};
std::atomic<std::uint32_t> lateDeliveries{0};
std::atomic<std::int64_t> deliveryDeadline{0};
// Whether the process may run the thread real-time; known once it started.
std::atomic<bool> realTimeGranted{false};

std::mutex lifecycleMutex;
std::thread timerThread;

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime steadyTimeAt(std::int64_t monotonicNs) {
    // steady_clock is CLOCK_MONOTONIC in the libraries we build with.
    return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(std::chrono::nanoseconds(monotonicNs)));
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void program(std::uint32_t clocks, bool resetLateCount) {
    {
        // The count and the generation change under the lock so that the thread reads a matching
        // pair. It also keeps the notification from falling between a waiter's check and its
        // sleep, where it would be lost.
        const std::lock_guard lock(scheduleMutex);
        programmedClocks.store(clocks, std::memory_order_relaxed);
        if (resetLateCount) lateDeliveries.store(0, std::memory_order_relaxed);
        scheduleGeneration.fetch_add(1, std::memory_order_release);
    }
    scheduleChanged.notify_all();
}

bool scheduleStillValid(std::uint64_t generation) {
    return !stopping.load(std::memory_order_acquire) &&
           scheduleGeneration.load(std::memory_order_acquire) == generation;
}

bool sleepsBetweenDeliveries(std::int64_t period) { return period > SPIN_ONLY_PERIOD_NS; }

// Sleeps (when the period allows) and spins until the deadline; false when
// the schedule changed or the thread is stopping meanwhile.
bool waitUntil(std::int64_t deadline, std::int64_t period, std::uint64_t generation, SpinMargin& spinMargin) {
    // The sleep aims short of the deadline by the margin, and the spin loop covers the rest,
    // because a sleeping thread tends to wake late.
    const std::int64_t wake = deadline - spinMargin.forPeriod(period);
    if (sleepsBetweenDeliveries(period) && monotonicNanoseconds() < wake) {
        std::unique_lock lock(scheduleMutex);
        const bool changed =
            scheduleChanged.wait_until(lock, steadyTimeAt(wake), [&] { return !scheduleStillValid(generation); });
        // Only a sleep that ran its full time tells how late the system wakes the thread; one cut
        // short by a change would distort the margin.
        if (!changed) spinMargin.observeWake(monotonicNanoseconds() - wake);
    }
    while (monotonicNanoseconds() < deadline) {
        if (!scheduleStillValid(generation)) return false;
        cpuRelax();
    }
    // Checked once more because a deadline already past skips the loop and its check.
    return scheduleStillValid(generation);
}

// The controller holds further timer interrupts until the handler in
// service has ended its interrupt.
bool waitForEndOfInterrupt(std::uint64_t generation) {
    while (timerInterruptInService()) {
        std::unique_lock lock(scheduleMutex);
        // endOfInterrupt does not signal this condition, so the wait ends every 100 us to look at
        // the in-service flag again. A schedule change or a stop does wake it at once.
        scheduleChanged.wait_for(lock, std::chrono::nanoseconds(IN_SERVICE_POLL_NS),
                                 [&] { return !scheduleStillValid(generation); });
        if (!scheduleStillValid(generation)) return false;
    }
    return true;
}

// Short periods are excluded because they are spun throughout, and a real-time thread that never
// sleeps could keep normal threads off its processor.
bool runsRealTime(std::int64_t period) {
    return realTimeGranted.load(std::memory_order_acquire) && sleepsBetweenDeliveries(period);
}

void runTimerThread(std::promise<void> policyKnown) {
    // The default 50 us slack would make every wake-up of a normal thread that
    // much late (a real-time thread has none).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    pthread_setname_np(pthread_self(), "zap-timer");
    // The first schedule is the BIOS tick's, a sleeping one.
    bool realTime = enterRealTimePolicy();
    // Stored before the promise is fulfilled, so that whoever waited for the start already sees
    // the answer.
    realTimeGranted.store(realTime, std::memory_order_release);
    policyKnown.set_value();
    SpinMargin spinMargin;
    std::uint64_t generation = 0;
    std::uint32_t clocks = BIOS_CLOCKS;
    std::int64_t t0 = 0;
    std::uint64_t delivered = 0;
    bool haveSchedule = false;
    while (!stopping.load(std::memory_order_acquire)) {
        const std::uint64_t current = scheduleGeneration.load(std::memory_order_acquire);
        if (!haveSchedule || current != generation) {
            const std::lock_guard lock(scheduleMutex);
            generation = scheduleGeneration.load(std::memory_order_relaxed);
            clocks = programmedClocks.load(std::memory_order_relaxed);
            // A new schedule counts from now, so its first delivery comes one full period after
            // the thread takes up the change.
            t0 = monotonicNanoseconds();
            delivered = 0;
            haveSchedule = true;
            // The mask turns 65536 into 0, the same 16-bit form in which setTimerCount accepts it.
            const bool wanted = runsRealTime(timerPeriodNanoseconds(static_cast<std::uint16_t>(clocks & 0xFFFF)));
            if (wanted && !realTime) realTime = enterRealTimePolicy();
            if (!wanted && realTime) {
                enterNormalPolicy();
                realTime = false;
            }
        }
        const std::int64_t period = timerPeriodNanoseconds(static_cast<std::uint16_t>(clocks & 0xFFFF));
        std::int64_t deadline = timerDeadline(t0, clocks, delivered + 1);
        if (!waitUntil(deadline, period, generation, spinMargin)) continue;
        if (!waitForEndOfInterrupt(generation)) continue;

        const std::int64_t now = monotonicNanoseconds();
        std::uint32_t late = 0;
        // Both limits must be passed, so a long period is not rescheduled for a delay of little
        // more than one tick.
        if (now - deadline > RESCHEDULE_AFTER_NS && now - deadline > 2 * period) {
            // Deliver only the newest due deadline; the skipped ones count late.
            const std::uint64_t due = timerDeadlinesDue(t0, clocks, now);
            // With 10 delivered and 70 due, late is 60, for deadlines 11 to 70. delivered becomes
            // 69, number 70 is sent now, and the increment below brings the count to 70.
            late = static_cast<std::uint32_t>(due - delivered);
            delivered = due - 1;
            deadline = timerDeadline(t0, clocks, due);
        } else if (now - deadline > period) {
            // More than one period behind but under the limits, nothing is skipped: the next
            // deadlines are already past, so the loop delivers them without sleeping until it has
            // caught up.
            late = 1;
        }
        if (late != 0) lateDeliveries.fetch_add(late, std::memory_order_relaxed);
        // Stored before the delivery so that the handler can read the deadline it is being run
        // for.
        deliveryDeadline.store(deadline, std::memory_order_relaxed);
        deliverTimerInterrupt();
        ++delivered;
    }
}

}  // namespace

std::int64_t timerDeadline(std::int64_t t0, std::uint32_t clocks, std::uint64_t n) {
    // At 65536 clocks the product passes the signed 64-bit range after about 140,000 deliveries,
    // hence the 128-bit type. Multiplying before dividing keeps the error below one nanosecond for
    // any n.
    const __int128 elapsed = static_cast<__int128>(n) * clocks * 1'000'000'000 / static_cast<__int128>(TIMER_INPUT_HZ);
    return t0 + static_cast<std::int64_t>(elapsed);
}

std::uint64_t timerDeadlinesDue(std::int64_t t0, std::uint32_t clocks, std::int64_t now) {
    // Nothing is due before the start, and a count of 0 would divide by zero below.
    if (now < t0 || clocks == 0) return 0;
    const __int128 ticks = static_cast<__int128>(now - t0) * static_cast<__int128>(TIMER_INPUT_HZ);
    std::uint64_t n = static_cast<std::uint64_t>(ticks / (static_cast<__int128>(clocks) * 1'000'000'000));
    // The integer deadlines round down; step to the last one not after now.
    while (timerDeadline(t0, clocks, n + 1) <= now) ++n;
    while (n > 0 && timerDeadline(t0, clocks, n) > now) --n;
    return n;
}

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A count of 0 stands for 65536, which does not fit in 16 bits. The late count starts again with
// each new rate.
void setTimerCount(std::uint16_t count) { program(count == 0 ? BIOS_CLOCKS : count, true); }

// Keeps the late count, so it can still be read after the rate has been restored.
void restoreTickRate() { program(BIOS_CLOCKS, false); }

std::uint32_t lateTimerDeliveries() { return lateDeliveries.load(std::memory_order_relaxed); }

std::int64_t currentTimerPeriodNanoseconds() {
    return timerPeriodNanoseconds(static_cast<std::uint16_t>(programmedClocks.load(std::memory_order_relaxed) & 0xFFFF));
}

std::int64_t timerDeliveryDeadline() { return deliveryDeadline.load(std::memory_order_relaxed); }

// Worked out from the programmed period, not asked of the thread, so it may briefly run ahead of
// the thread's own switch.
const char* samplerPolicyText() {
    return runsRealTime(currentTimerPeriodNanoseconds()) ? "real-time (SCHED_FIFO 10)" : "normal (SCHED_OTHER)";
}

void startIntervalTimer() {
    const std::lock_guard lifecycle(lifecycleMutex);
    // A second start while the thread exists does nothing.
    if (timerThread.joinable()) return;
    // Cleared before the thread is created, as its loop would otherwise end at once after an
    // earlier stop.
    stopping.store(false, std::memory_order_release);
    std::promise<void> policyKnown;
    std::future<void> known = policyKnown.get_future();
    timerThread = std::thread(runTimerThread, std::move(policyKnown));
    known.wait();
}

void stopIntervalTimer() {
    const std::lock_guard lifecycle(lifecycleMutex);
    if (!timerThread.joinable()) return;
    {
        const std::lock_guard lock(scheduleMutex);
        stopping.store(true, std::memory_order_release);
    }
    scheduleChanged.notify_all();
    // Must not be reached from a timer handler, which runs on this very thread: a thread cannot
    // join itself. After the join the timer can be started again.
    timerThread.join();
}

}  // namespace zap

#include "platform/pc/interval_timer.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/pc/interrupt_controller.h"
#include "platform/pc/pc.h"
#include "platform/pc/regime_judge.h"
#include "platform/pc/sampler_policy.h"
#include "platform/pc/spin_margin.h"

namespace zap {

namespace {

// How often the regime is judged anew while a schedule runs.
constexpr std::int64_t JUDGE_INTERVAL_NS = 15'625'000;
// While spinning, this many deliveries a second are waited for asleep
// instead (where the process may run real-time), so that what sleeping
// would lose stays known at a small cost.
constexpr std::int64_t SLEEP_PROBES_PER_SECOND = 16;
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
// The regime of the schedule the thread took up last, and that schedule.
std::atomic<SamplingRegime> shownRegime{SamplingRegime::Spinning};
std::atomic<std::uint64_t> takenGeneration{0};
std::atomic<bool> threadRunning{false};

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

// How one wait goes: asleep (to the margin) or not, and whether the spin
// under the normal policy is evidence of what spinning loses.
struct WaitKind {
    bool sleeps = false;
    bool spinIsEvidence = false;
};

// Sleeps (when asked and there is time) and spins until the deadline; false
// when the schedule changed or the thread is stopping meanwhile.
bool waitUntil(std::int64_t deadline, std::int64_t period, std::uint64_t generation, WaitKind kind,
               SpinMargin& spinMargin, RegimeJudge& judge) {
    const std::int64_t wake = deadline - spinMargin.forPeriod(period);
    if (kind.sleeps && monotonicNanoseconds() < wake) {
        std::unique_lock lock(scheduleMutex);
        const bool changed =
            scheduleChanged.wait_until(lock, steadyTimeAt(wake), [&] { return !scheduleStillValid(generation); });
        if (!changed) {
            const std::int64_t delay = monotonicNanoseconds() - wake;
            spinMargin.observeWake(delay);
            judge.observeWake(delay);
        }
    }
    std::int64_t last = monotonicNanoseconds();
    const std::int64_t spinStart = last;
    while (last < deadline) {
        if (!scheduleStillValid(generation)) return false;
        cpuRelax();
        const std::int64_t now = monotonicNanoseconds();
        if (kind.spinIsEvidence && now - last > RegimeJudge::SPIN_GAP_NS) judge.observeSpinGap(now - last);
        last = now;
    }
    if (kind.spinIsEvidence) judge.observeSpin(last - spinStart);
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

// Sleeping runs real-time where the process may; spinning never does,
// since the kernel throttles a real-time thread that never sleeps.
void enterPolicyFor(SamplingRegime regime, bool& realTime) {
    const bool wanted = regime == SamplingRegime::Sleeping && realTimeGranted.load(std::memory_order_acquire);
    if (wanted && !realTime) realTime = enterRealTimePolicy();
    if (!wanted && realTime) {
        enterNormalPolicy();
        realTime = false;
    }
}

void runTimerThread(std::promise<void> policyKnown) {
    // The default 50 us slack would make every wake-up of a normal thread that
    // much late (a real-time thread has none).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    pthread_setname_np(pthread_self(), "zap-timer");
    bool realTime = enterRealTimePolicy();
    realTimeGranted.store(realTime, std::memory_order_release);
    SpinMargin spinMargin;
    RegimeJudge judge;
    judge.sleepsRealTime(realTime);
    // The first schedule is the BIOS tick's, a sleeping one.
    SamplingRegime regime = SamplingRegime::Sleeping;
    shownRegime.store(regime, std::memory_order_release);
    policyKnown.set_value();
    std::uint64_t generation = 0;
    std::uint32_t clocks = BIOS_CLOCKS;
    std::int64_t t0 = 0;
    std::int64_t period = 0;
    std::uint64_t delivered = 0;
    std::uint64_t probeEvery = 1;
    std::int64_t nextJudgement = 0;
    bool haveSchedule = false;
    auto judgeRegime = [&](std::int64_t now) {
        judge.age(now);
        regime = judge.regimeFor(period, spinMargin.forPeriod(period), SpinMargin::MIN_NS, regime);
        enterPolicyFor(regime, realTime);
        shownRegime.store(regime, std::memory_order_release);
        nextJudgement = now + JUDGE_INTERVAL_NS;
    };
    while (!stopping.load(std::memory_order_acquire)) {
        const std::uint64_t current = scheduleGeneration.load(std::memory_order_acquire);
        if (!haveSchedule || current != generation) {
            {
                const std::lock_guard lock(scheduleMutex);
                generation = scheduleGeneration.load(std::memory_order_relaxed);
                clocks = programmedClocks.load(std::memory_order_relaxed);
                t0 = monotonicNanoseconds();
            }
            period = timerPeriodNanoseconds(static_cast<std::uint16_t>(clocks & 0xFFFF));
            delivered = 0;
            haveSchedule = true;
            probeEvery = static_cast<std::uint64_t>(std::max<std::int64_t>(1, 1'000'000'000 / period / SLEEP_PROBES_PER_SECOND));
            judge.startSchedule(period);
            judgeRegime(t0);
            takenGeneration.store(generation, std::memory_order_release);
        }
        std::int64_t deadline = timerDeadline(t0, clocks, delivered + 1);
        const bool spinning = regime == SamplingRegime::Spinning;
        // A probe sleeps as the sleeping regime would, policy and all. Not
        // under the normal policy: the scheduler wakes a thread that has spun
        // its share late, which would cost a probe far more than it tells.
        const bool probe = spinning && realTimeGranted.load(std::memory_order_relaxed) &&
                           period > spinMargin.forPeriod(period) && (delivered + 1) % probeEvery == 0;
        if (probe) enterPolicyFor(SamplingRegime::Sleeping, realTime);
        const WaitKind kind{!spinning || probe, !realTime};
        const bool waited = waitUntil(deadline, period, generation, kind, spinMargin, judge);
        if (probe) enterPolicyFor(SamplingRegime::Spinning, realTime);
        if (!waited) continue;
        if (!waitForEndOfInterrupt(generation)) continue;

        const std::int64_t now = monotonicNanoseconds();
        std::uint32_t late = 0;
        if (now - deadline > RESCHEDULE_AFTER_NS && now - deadline > 2 * period) {
            // Deliver only the newest due deadline; the skipped ones count late.
            const std::uint64_t due = timerDeadlinesDue(t0, clocks, now);
            late = static_cast<std::uint32_t>(due - delivered);
            delivered = due - 1;
            deadline = timerDeadline(t0, clocks, due);
        } else if (now - deadline > period) {
            late = 1;
        }
        if (late != 0) lateDeliveries.fetch_add(late, std::memory_order_relaxed);
        judge.observeDelivery(kind.sleeps ? SamplingRegime::Sleeping : SamplingRegime::Spinning, late);
        deliveryDeadline.store(deadline, std::memory_order_relaxed);
        deliverTimerInterrupt();
        ++delivered;
        if (now >= nextJudgement) judgeRegime(now);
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

const char* samplerPolicyText() {
    // Once the thread has taken up the programmed schedule and judged it; a
    // thread held off that long shows the regime it had.
    for (int tries = 0; tries < 1000 && threadRunning.load(std::memory_order_acquire) &&
                        takenGeneration.load(std::memory_order_acquire) !=
                            scheduleGeneration.load(std::memory_order_acquire);
         ++tries)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (!threadRunning.load(std::memory_order_acquire)) return "normal (SCHED_OTHER)";
    if (shownRegime.load(std::memory_order_acquire) == SamplingRegime::Spinning) return "normal (SCHED_OTHER), spinning";
    return realTimeGranted.load(std::memory_order_acquire) ? "real-time (SCHED_FIFO 10), sleeping"
                                                           : "normal (SCHED_OTHER), sleeping";
}

void startIntervalTimer() {
    const std::lock_guard lifecycle(lifecycleMutex);
    if (timerThread.joinable()) return;
    stopping.store(false, std::memory_order_release);
    std::promise<void> policyKnown;
    std::future<void> known = policyKnown.get_future();
    timerThread = std::thread(runTimerThread, std::move(policyKnown));
    known.wait();
    threadRunning.store(true, std::memory_order_release);
}

void stopIntervalTimer() {
    const std::lock_guard lifecycle(lifecycleMutex);
    if (!timerThread.joinable()) return;
    {
        const std::lock_guard lock(scheduleMutex);
        stopping.store(true, std::memory_order_release);
    }
    scheduleChanged.notify_all();
    timerThread.join();
    threadRunning.store(false, std::memory_order_release);
}

}  // namespace zap

/*
 * Exercises the emulated interrupt vectors, the timer that delivers through them, and the
 * arithmetic of its deadlines. Tests install handlers that count calls, then raise interrupts
 * themselves or set a timer count and wait for deliveries. Vectors and tick rate are shared by the
 * whole process, so each test that changes them has to put them back, which the fixture does in
 * its destructor. A timer handler must call endOfInterrupt before the next timer delivery can
 * come.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "platform/pc/interval_timer.h"
#include "platform/pc/pc.h"

namespace zap {
namespace {

using namespace std::chrono_literals;

// Generous: these tests check order and gating, never a rate.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested again after each sleep, before the clock is looked at, so one that
    // came true during the last sleep still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class InterruptsTest : public ::testing::Test {
protected:
    // The handlers are read in the initialisers, which run before startPc in the body.
    InterruptsTest() : savedTimer_(getVector(TIMER_VECTOR)), savedCalibration_(getVector(CALIBRATION_VECTOR)) {
        startPc();
        calls = 0;
    }
    ~InterruptsTest() override {
        // A test may end with a timer delivery still unacknowledged. The final endOfInterrupt
        // clears it, after the vectors are restored, so that the next delivery goes to the saved
        // handler and later tests still get ticks.
        restoreTickRate();
        setVector(TIMER_VECTOR, savedTimer_);
        setVector(CALIBRATION_VECTOR, savedCalibration_);
        endOfInterrupt();
    }

    // Static because a handler is a plain function without a this pointer, and atomic because
    // handlers run on other threads than the one checking the count.
    static inline std::atomic<int> calls{0};
    static void countingHandler() {
        calls.fetch_add(1);
        endOfInterrupt();
    }
    static void countingHandlerWithoutEoi() { calls.fetch_add(1); }

private:
    InterruptHandler savedTimer_;
    InterruptHandler savedCalibration_;
};

TEST_F(InterruptsTest, BorrowedVectorGetsItsPreviousHandlerBack) {
    const InterruptHandler before = getVector(CALIBRATION_VECTOR);
    setVector(CALIBRATION_VECTOR, countingHandler);
    EXPECT_EQ(getVector(CALIBRATION_VECTOR), &countingHandler);
    raiseInterrupt(CALIBRATION_VECTOR);
    raiseInterrupt(CALIBRATION_VECTOR);
    EXPECT_EQ(calls.load(), 2);
    setVector(CALIBRATION_VECTOR, before);
    EXPECT_EQ(getVector(CALIBRATION_VECTOR), before);
    raiseInterrupt(CALIBRATION_VECTOR);
    EXPECT_EQ(calls.load(), 2);
    // Out-of-range vectors hold nothing and raising them does nothing.
    setVector(VECTOR_COUNT, countingHandler);
    EXPECT_EQ(getVector(VECTOR_COUNT), nullptr);
    raiseInterrupt(-1);
    EXPECT_EQ(calls.load(), 2);
}

std::atomic<bool> blockingEntered{false};
std::atomic<bool> blockingRelease{false};
// Both sides take a number from this counter when they finish, so the values 1 and 2 record who
// came first without comparing clocks.
std::atomic<int> order{0};
std::atomic<int> handlerFinishedAt{0};

void blockingHandler() {
    // Tells the test that the handler is really running; only then does replacing the vector have
    // an invocation to wait for.
    blockingEntered = true;
    while (!blockingRelease) std::this_thread::yield();
    handlerFinishedAt = ++order;
}

TEST_F(InterruptsTest, SetVectorWaitsForTheRunningInvocation) {
    setVector(CALIBRATION_VECTOR, blockingHandler);
    std::thread raiser([] { raiseInterrupt(CALIBRATION_VECTOR); });
    ASSERT_TRUE(eventually([] { return blockingEntered.load(); }));
    std::atomic<int> setVectorReturnedAt{0};
    std::thread changer([&] {
        setVector(CALIBRATION_VECTOR, countingHandler);
        setVectorReturnedAt = ++order;
    });
    // Gives the changer time to get into setVector. Without the pause the zero below could merely
    // mean that the thread had not started yet.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(setVectorReturnedAt.load(), 0) << "setVector returned while the old handler ran";
    blockingRelease = true;
    raiser.join();
    changer.join();
    EXPECT_EQ(handlerFinishedAt.load(), 1);
    EXPECT_EQ(setVectorReturnedAt.load(), 2);
}

TEST_F(InterruptsTest, NextTimerDeliveryWaitsForEndOfInterrupt) {
    setVector(TIMER_VECTOR, countingHandlerWithoutEoi);
    setTimerCount(200);
    ASSERT_TRUE(eventually([] { return calls.load() >= 1; }));
    // At 6 kHz, 50 ms would be about 300 deliveries.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 1);
    // Lets exactly one more delivery through, because the handler still installed does not
    // acknowledge it either.
    endOfInterrupt();
    ASSERT_TRUE(eventually([] { return calls.load() >= 2; }));
    // The acknowledging handler goes in first. In the other order the old one could take the
    // released delivery and leave the timer blocked again.
    setVector(TIMER_VECTOR, countingHandler);
    endOfInterrupt();
    EXPECT_TRUE(eventually([] { return calls.load() >= 50; }));
}

TEST_F(InterruptsTest, EndOfInterruptWithNothingInServiceChangesNothing) {
    setVector(CALIBRATION_VECTOR, countingHandler);
    // countingHandler calls endOfInterrupt itself, so these three raises already send it without a
    // timer interrupt to end, and the direct call below is a fourth.
    for (int i = 0; i < 3; ++i) raiseInterrupt(CALIBRATION_VECTOR);
    endOfInterrupt();
    EXPECT_EQ(calls.load(), 3);
    // The BIOS tick keeps going through all that.
    setTimerCount(1193);
    const std::uint32_t tick = readTickCount();
    EXPECT_TRUE(eventually([&] { return readTickCount() > tick + 5; }));
}

TEST_F(InterruptsTest, TickStopsWhileTheTimerVectorIsBorrowedAndResumesAfter) {
    setTimerCount(1193);  // about 1 kHz
    std::uint32_t tick = readTickCount();
    ASSERT_TRUE(eventually([&] { return readTickCount() > tick + 5; }));

    const InterruptHandler bios = getVector(TIMER_VECTOR);
    setVector(TIMER_VECTOR, countingHandler);
    // Read after setVector has returned, when no earlier BIOS handler call can still be running
    // and add a tick. The same reasoning holds for borrowedCalls below.
    tick = readTickCount();
    ASSERT_TRUE(eventually([] { return calls.load() > 50; }));
    EXPECT_EQ(readTickCount(), tick);

    setVector(TIMER_VECTOR, bios);
    const int borrowedCalls = calls.load();
    EXPECT_TRUE(eventually([&] { return readTickCount() > tick + 5; }));
    EXPECT_EQ(calls.load(), borrowedCalls);
}

TEST_F(InterruptsTest, RestoreTickRateGoesBackToTheBiosPeriod) {
    const auto roundedPeriod = [](double clocks) { return std::llround(clocks * 1e9 / TIMER_INPUT_HZ); };
    setTimerCount(200);
    EXPECT_EQ(currentTimerPeriodNanoseconds(), roundedPeriod(200));
    restoreTickRate();
    EXPECT_EQ(currentTimerPeriodNanoseconds(), roundedPeriod(65536));
    // A count of 0 stands for 65536, the longest period, as on the PC's timer chip.
    setTimerCount(0);
    EXPECT_EQ(currentTimerPeriodNanoseconds(), roundedPeriod(65536));
    // At the BIOS rate a quarter of a second holds a handful of ticks, not hundreds.
    restoreTickRate();
    const std::uint32_t tick = readTickCount();
    std::this_thread::sleep_for(250ms);
    // A period of about 55 ms gives 4 or 5 ticks in 250 ms, whereas a count of 200 left in place
    // would give well over a thousand.
    EXPECT_LT(readTickCount() - tick, 30u);
}

// n x clocks input cycles after the start, rounded down to a nanosecond.
std::int64_t exactDeadlineOffset(std::uint32_t clocks, std::uint64_t n) {
    // The product needs 128 bits: 100'000'000 periods of 65536 clocks times 1e9 is about 6.6e21,
    // and 64 bits end near 9.2e18. Dividing once at the end leaves a single rounding.
    const auto inputHz = static_cast<__int128>(TIMER_INPUT_HZ);
    return static_cast<std::int64_t>(static_cast<__int128>(n) * clocks * 1'000'000'000 / inputHz);
}

TEST(TimerScheduleTest, DeadlinesAreAbsoluteAndDoNotDrift) {
    struct Case {
        std::uint32_t clocks;
        std::uint64_t n;
    };
    constexpr Case cases[] = {
        {200, 1}, {200, 5966}, {12, 1'000'000}, {65536, 1}, {65536, 100'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::int64_t offset = exactDeadlineOffset(c.clocks, c.n);
        // A deadline counts as due at its own nanosecond and not one earlier, so timerDeadlinesDue
        // is the inverse of timerDeadline.
        EXPECT_EQ(timerDeadline(1000, c.clocks, c.n), 1000 + offset);
        EXPECT_EQ(timerDeadlinesDue(1000, c.clocks, 1000 + offset), c.n);
        EXPECT_EQ(timerDeadlinesDue(1000, c.clocks, 1000 + offset - 1), c.n - 1);
    }
    // Before the start nothing is due; the result must not go below zero and wrap.
    EXPECT_EQ(timerDeadlinesDue(1000, 200, 999), 0u);
    // Rounded periods added up would have drifted by now.
    EXPECT_NE(timerDeadline(0, 200, 5966), 5966 * timerPeriodNanoseconds(200));
}

TEST(TimerScheduleTest, LateDeliveriesAreCountedFromTheLastSetTimerCount) {
    startPc();
    const InterruptHandler saved = getVector(TIMER_VECTOR);
    // A handler slower than the period makes deliveries fall behind.
    setVector(TIMER_VECTOR, [] {
        std::this_thread::sleep_for(2ms);
        endOfInterrupt();
    });
    setTimerCount(1193);
    EXPECT_TRUE(eventually([] { return lateTimerDeliveries() > 3; }));
    // setVector waits for the slow handler to finish, so setTimerCount starts a new count with the
    // quick one in place. A delivery or two may still be late on a busy machine, hence the limit
    // of 3 rather than 0.
    setVector(TIMER_VECTOR, saved);
    setTimerCount(1193);
    EXPECT_LT(lateTimerDeliveries(), 3u);
    restoreTickRate();
}

}  // namespace
}  // namespace zap

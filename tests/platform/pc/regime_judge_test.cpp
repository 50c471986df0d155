#include "platform/pc/regime_judge.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zap {
namespace {

constexpr std::int64_t US = 1000;
constexpr std::int64_t MS = 1000 * US;
constexpr std::int64_t MARGIN_FLOOR = 20 * US;
// Counts 200 and 60: a sleep that pays, and one whose margin is most of it.
constexpr std::int64_t P200 = 167'715;
constexpr std::int64_t P60 = 50'314;

// What a machine showed: wakes 5 us late but one in lateEvery (0: none)
// that came lateDelay late; and spinning for spunNs with a gap of gapNs
// every gapEvery (0: none, and no spinning at all when spunNs is 0).
struct Machine {
    int lateEvery = 0;
    std::int64_t lateDelay = 0;
    std::int64_t spunNs = 0;
    std::int64_t gapEvery = 0;
    std::int64_t gapNs = 0;
};

RegimeJudge judgeOf(const Machine& m, int wakes = 10'000) {
    RegimeJudge judge;
    for (int i = 1; i <= wakes; ++i) judge.observeWake(m.lateEvery != 0 && i % m.lateEvery == 0 ? m.lateDelay : 5 * US);
    if (m.spunNs != 0) {
        judge.observeSpin(m.spunNs);
        if (m.gapEvery != 0)
            for (std::int64_t t = m.gapEvery; t <= m.spunNs; t += m.gapEvery) judge.observeSpinGap(m.gapNs);
    }
    return judge;
}

TEST(RegimeJudgeTest, ChoosesWhatLosesLessAndSleepsWhereThatHoldsAndPays) {
    struct Case {
        const char* what;
        Machine machine;
        std::int64_t period;
        SamplingRegime regime;
    };
    const Case cases[] = {
        {"quiet machine, a sleep that pays", {0, 0, 1000 * MS, 0, 0}, P200, SamplingRegime::Sleeping},
        {"quiet machine, the margin is most of the period", {0, 0, 1000 * MS, 0, 0}, P60, SamplingRegime::Spinning},
        {"nothing known of spinning where a sleep does not pay: tried", {}, P60, SamplingRegime::Spinning},
        {"one wake in 100 is 400 us late, spinning holds", {100, 400 * US, 1000 * MS, 0, 0}, P200,
         SamplingRegime::Spinning},
        {"one wake in 100 is 400 us late, nothing known of spinning: tried", {100, 400 * US}, P200,
         SamplingRegime::Spinning},
        {"late wakes, and a spinner held off 5 ms every 100 ms", {100, 400 * US, 1000 * MS, 100 * MS, 5 * MS}, P200,
         SamplingRegime::Sleeping},
        // 7 % of the deliveries against 4.9 %, then 0.7 % against 4.9 %.
        {"where a sleep does not pay, late wakes that lose more than a held-off spinner",
         {100, 400 * US, 1000 * MS, 100 * MS, 5 * MS}, P60, SamplingRegime::Spinning},
        {"where a sleep does not pay, late wakes that lose less than a held-off spinner",
         {1000, 400 * US, 1000 * MS, 100 * MS, 5 * MS}, P60, SamplingRegime::Sleeping},
        {"a spinner held off 5 ms every 100 ms, wakes on time", {0, 0, 1000 * MS, 100 * MS, 5 * MS}, P60,
         SamplingRegime::Sleeping},
        {"the period leaves no time to sleep in", {0, 0, 1000 * MS, 100 * MS, 5 * MS}, 10 * US,
         SamplingRegime::Spinning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegimeJudge judge = judgeOf(c.machine);
        const std::int64_t margin = c.period >= 6 * MARGIN_FLOOR ? c.period / 6 : MARGIN_FLOOR;
        EXPECT_EQ(judge.regimeFor(c.period, margin, MARGIN_FLOOR, SamplingRegime::Spinning), c.regime);
    }
}

TEST(RegimeJudgeTest, NothingKnownOfSleepingAtALongPeriodSleeps) {
    EXPECT_EQ(RegimeJudge().regimeFor(54 * MS, MARGIN_FLOOR, MARGIN_FLOOR, SamplingRegime::Sleeping),
              SamplingRegime::Sleeping);
    // Nor does one slow wake among the first few at the tick rate condemn it.
    const RegimeJudge judge = judgeOf({64, 3 * MS}, 64);
    EXPECT_EQ(*judge.sleepingLateShare(P200, P200 / 6), 0.0);
    EXPECT_EQ(judgeOf({16, 3 * MS}, 64).regimeFor(P200, P200 / 6, MARGIN_FLOOR, SamplingRegime::Sleeping),
              SamplingRegime::Spinning);
}

TEST(RegimeJudgeTest, LateSharesFollowFromTheDelaysAndTheGaps) {
    // A wake 400 us late at 168 us with a 28 us margin holds the thread
    // 372 us past its deadline: that one and the next come late.
    const RegimeJudge sleeper = judgeOf({100, 400 * US}, 10'000);
    EXPECT_NEAR(*sleeper.sleepingLateShare(P200, P200 / 6), 2.0 / 100, 0.002);
    EXPECT_EQ(*sleeper.sleepingLateShare(10 * MS, MARGIN_FLOOR), 0.0);
    // A 5 ms gap every 100 ms at 50 us: 98 of the 1988 deliveries each time.
    const RegimeJudge spinner = judgeOf({0, 0, 1000 * MS, 100 * MS, 5 * MS});
    EXPECT_NEAR(*spinner.spinningLateShare(P60, SamplingRegime::Spinning), (5.0 * MS / P60 - 1) / (100.0 * MS / P60),
                0.1 * 0.049);
    EXPECT_EQ(*spinner.spinningLateShare(10 * MS, SamplingRegime::Spinning), 0.0);
    // Too little to judge by: tried for half a second or until 10 deliveries
    // are lost, kept while a quarter of either is left.
    EXPECT_FALSE(judgeOf({}, 10).sleepingLateShare(P200, P200 / 6));
    struct Spun {
        Machine machine;
        SamplingRegime current;
        bool known;
    };
    for (const Spun& c : {Spun{{0, 0, 400 * MS}, SamplingRegime::Spinning, false},
                          Spun{{0, 0, 500 * MS}, SamplingRegime::Spinning, true},
                          Spun{{0, 0, 200 * MS}, SamplingRegime::Sleeping, true},
                          Spun{{0, 0, 100 * MS}, SamplingRegime::Sleeping, false},
                          // One 2 ms gap at 168 us: 10.9 deliveries.
                          Spun{{0, 0, 50 * MS, 50 * MS, 2 * MS}, SamplingRegime::Spinning, true},
                          Spun{{0, 0, 50 * MS, 50 * MS, 1 * MS}, SamplingRegime::Spinning, false}}) {
        SCOPED_TRACE(c.machine.spunNs + c.machine.gapNs);
        EXPECT_EQ(judgeOf(c.machine).spinningLateShare(P200, c.current).has_value(), c.known);
    }
}

TEST(RegimeJudgeTest, WhatTheScheduleReallyLostCountsWhereItIsMore) {
    // The gaps and the wakes say both hold; the spinning deliveries say
    // otherwise (held off outside the wait), so sleeping it is, for this schedule.
    RegimeJudge judge = judgeOf({0, 0, 1000 * MS, 0, 0});
    judge.startSchedule(P60);
    ASSERT_EQ(judge.regimeFor(P60, MARGIN_FLOOR, MARGIN_FLOOR, SamplingRegime::Spinning), SamplingRegime::Spinning);
    for (int i = 0; i < 10'000; ++i) judge.observeDelivery(SamplingRegime::Spinning, i % 100 == 0 ? 1 : 0);
    EXPECT_NEAR(*judge.spinningLateShare(P60, SamplingRegime::Spinning), 0.01, 1e-9);
    EXPECT_EQ(judge.regimeFor(P60, MARGIN_FLOOR, MARGIN_FLOOR, SamplingRegime::Spinning), SamplingRegime::Sleeping);
    // On a try, ten lost are enough to tell, however few were made; beside
    // a model, a burst among few deliveries is not.
    RegimeJudge tried;
    tried.observeDelivery(SamplingRegime::Spinning, 10);
    EXPECT_TRUE(tried.spinningLateShare(P200, SamplingRegime::Spinning).has_value());
    RegimeJudge modelled = judgeOf({0, 0, 1000 * MS, 0, 0});
    modelled.observeDelivery(SamplingRegime::Spinning, 10);
    EXPECT_EQ(*modelled.spinningLateShare(P200, SamplingRegime::Spinning), 0.0);
    // The same rate again stands by it, another starts afresh.
    judge.startSchedule(P60);
    judge.startSchedule(P60);
    EXPECT_EQ(judge.regimeFor(P60, MARGIN_FLOOR, MARGIN_FLOOR, SamplingRegime::Spinning), SamplingRegime::Sleeping);
    judge.startSchedule(P200);
    EXPECT_EQ(judge.regimeFor(P60, MARGIN_FLOOR, MARGIN_FLOOR, SamplingRegime::Spinning), SamplingRegime::Spinning);
}

TEST(RegimeJudgeTest, ANormalSleeperThatLosesTenIsNotTriedAgainAtThatRate) {
    // The tick's wake-ups were all on time; ten lost asleep at count 200.
    for (const bool realTime : {true, false}) {
        SCOPED_TRACE(realTime);
        RegimeJudge judge = judgeOf({0, 0, 1000 * MS, 0, 0});
        judge.sleepsRealTime(realTime);
        judge.startSchedule(P200);
        for (int i = 0; i < 1000; ++i) judge.observeDelivery(SamplingRegime::Sleeping, i % 100 == 0 ? 1 : 0);
        EXPECT_EQ(judge.regimeFor(P200, P200 / 6, MARGIN_FLOOR, SamplingRegime::Sleeping),
                  realTime ? SamplingRegime::Sleeping : SamplingRegime::Spinning);
    }
}

TEST(RegimeJudgeTest, AMachineThatGetsQuietAgainIsJudgedAnew) {
    RegimeJudge judge = judgeOf({100, 400 * US, 1000 * MS, 0, 0});
    judge.age(1);
    ASSERT_EQ(judge.regimeFor(P200, P200 / 6, MARGIN_FLOOR, SamplingRegime::Spinning), SamplingRegime::Spinning);
    // A minute on, the old wakes weigh little beside the new ones.
    judge.age(1 + 60'000 * MS);
    for (int i = 0; i < 10'000; ++i) judge.observeWake(5 * US);
    EXPECT_EQ(judge.regimeFor(P200, P200 / 6, MARGIN_FLOOR, SamplingRegime::Spinning), SamplingRegime::Sleeping);
}

}  // namespace
}  // namespace zap

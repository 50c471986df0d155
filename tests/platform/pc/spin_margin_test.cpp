/*
 * Feeds made-up wake-up delays into a margin and checks what it settles on. Frequent late wakes
 * must raise it, rare ones must not keep it up, and it stays within a least and a greatest value.
 * For short periods it is also limited to a share of the period.
 */
#include "platform/pc/spin_margin.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zap {
namespace {

constexpr std::int64_t US = 1000;
// A sixth of this is 9 ms, so the limit for short periods does not hide the learned margin.
constexpr std::int64_t LONG_PERIOD = 54'000 * US;

// Wakes 5 us late, except one in `every` that comes `lateDelay` late.
SpinMargin afterWakes(int wakes, int every, std::int64_t lateDelay) {
    SpinMargin margin;
    // Counting from 1 puts the late wake at the end of each group. With 20,000 wakes and one late
    // in 2000, the very last is late, so that case allows one step above the least.
    for (int i = 1; i <= wakes; ++i) margin.observeWake(i % every == 0 ? lateDelay : 5 * US);
    return margin;
}

TEST(SpinMarginTest, CoversTheWakeUpsThatComeLateMoreOftenThanRarely) {
    struct Case {
        int every;
        std::int64_t lateDelay;
        std::int64_t atLeast;
        std::int64_t atMost;
    };
    constexpr Case cases[] = {
        {100, 80 * US, 75 * US, 85 * US},  // 1 %: covered
        {20, 60 * US, 55 * US, 65 * US},   // 5 %: covered
        {2000, 80 * US, SpinMargin::MIN_NS, SpinMargin::MIN_NS + SpinMargin::STEP_UP_NS},  // 0.05 %: let go
        {1, 5 * US, SpinMargin::MIN_NS, SpinMargin::MIN_NS},                                // never below the least
        {2, 3'000 * US, SpinMargin::MAX_NS, SpinMargin::MAX_NS},                             // nor above the most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        const SpinMargin margin = afterWakes(20'000, c.every, c.lateDelay);
        EXPECT_GE(margin.forPeriod(LONG_PERIOD), c.atLeast);
        EXPECT_LE(margin.forPeriod(LONG_PERIOD), c.atMost);
    }
}

TEST(SpinMarginTest, FollowsTheMachineBackDownAfterALoadedStretch) {
    SpinMargin margin = afterWakes(2'000, 10, 70 * US);
    EXPECT_GE(margin.forPeriod(LONG_PERIOD), 65 * US);
    for (int i = 0; i < 20'000; ++i) margin.observeWake(5 * US);
    EXPECT_EQ(margin.forPeriod(LONG_PERIOD), SpinMargin::MIN_NS);
}

TEST(SpinMarginTest, ShortPeriodsSpendAtMostASixthSpinning) {
    const SpinMargin margin = afterWakes(2'000, 10, 70 * US);
    // The learned margin is near 70 us, and a sixth of the period, 27,952 ns, cuts it down. For
    // 60,000 ns a sixth would be 10,000 ns, and there the least value wins.
    EXPECT_EQ(margin.forPeriod(167'715), 167'715 / 6);
    EXPECT_EQ(margin.forPeriod(60'000), SpinMargin::MIN_NS);
    EXPECT_EQ(SpinMargin().forPeriod(167'715), SpinMargin::MIN_NS);
}

}  // namespace
}  // namespace zap

#pragma once

#include <cstdint>

namespace zap {

// How long before a deadline the sleeping timer thread wakes, to spin the
// rest of the way. Wake-ups come from a few microseconds to a few hundred
// after the time asked for, more after long sleeps and on a loaded machine,
// so the margin follows the delays seen: each wake-up later than the margin
// raises it a step, each earlier one lowers it a little, which settles where
// about one wake-up in 500 is later. A period spends at most a sixth of itself
// and never more than 100 us spinning, which bounds what the margin costs
// where the wake-ups come milliseconds late (a normal thread on a loaded
// machine): no margin would cover those.
class SpinMargin {
public:
    static constexpr std::int64_t MIN_NS = 20'000;
    static constexpr std::int64_t MAX_NS = 100'000;
    static constexpr std::int64_t STEP_UP_NS = 5'000;
    static constexpr std::int64_t STEP_DOWN_NS = 10;

    std::int64_t forPeriod(std::int64_t period) const;
    // A wake-up came this long after the time it was asked for.
    void observeWake(std::int64_t delay);

private:
    std::int64_t estimate_ = MIN_NS;
};

}  // namespace zap

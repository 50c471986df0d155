/*
 * Adapts the spin margin to observed wake-up delays and caps it by period.
 */
#include "platform/pc/spin_margin.h"

#include <algorithm>

namespace zap {

std::int64_t SpinMargin::forPeriod(std::int64_t period) const {
    // At 60 us the 20 us floor outweighs the sixth, 10 us.
    return std::min(estimate_, std::max(MIN_NS, period / 6));
}

void SpinMargin::observeWake(std::int64_t delay) {
    estimate_ = std::clamp(delay > estimate_ ? estimate_ + STEP_UP_NS : estimate_ - STEP_DOWN_NS, MIN_NS, MAX_NS);
}

}  // namespace zap

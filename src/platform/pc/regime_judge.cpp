#include "platform/pc/regime_judge.h"

#include <cmath>

namespace zap {

void RegimeJudge::startSchedule() {
    slept_ = {};
    spun_ = {};
}

void RegimeJudge::observeDelivery(SamplingRegime waitedBy, std::uint32_t late) {
    Deliveries& d = deliveriesBy(waitedBy);
    d.made += 1;
    d.late += late;
}

std::optional<double> RegimeJudge::Deliveries::lateShare() const {
    if (made * HOLD_LATE_SHARE < 1 && late < MIN_SPUN_LATE) return std::nullopt;
    return late / made;
}

void RegimeJudge::age(std::int64_t now) {
    if (agedAt_ != 0 && now > agedAt_) {
        const double seconds = static_cast<double>(now - agedAt_) / 1e9;
        const double wakeFactor = std::exp2(-seconds / WAKES_HALF_LIFE_SECONDS);
        wakes_.decay(wakeFactor);
        slept_.made *= wakeFactor;
        slept_.late *= wakeFactor;
        const double spinFactor = std::exp2(-seconds / SPIN_HALF_LIFE_SECONDS);
        spun_.made *= spinFactor;
        spun_.late *= spinFactor;
        gaps_.decay(spinFactor);
        spunNs_ *= spinFactor;
    }
    agedAt_ = now;
}

std::optional<double> RegimeJudge::sleepingLateShare(std::int64_t period, std::int64_t margin) const {
    if (wakes_.total() < MIN_WAKES || period <= 0) return std::nullopt;
    // Woken delay after deadline - margin, the thread delivers every deadline
    // due meanwhile back to back; those due more than a period before are late.
    const double late = wakes_.sum([&](std::int64_t delay) {
        const std::int64_t held = delay - margin;
        return held > period ? std::ceil(static_cast<double>(held) / static_cast<double>(period)) - 1.0 : 0.0;
    });
    const double modelled = late / wakes_.total();
    const std::optional<double> seen = slept_.lateShare();
    return seen && *seen > modelled ? *seen : modelled;
}

std::optional<double> RegimeJudge::spinningLateShare(std::int64_t period, SamplingRegime current) const {
    if (period <= 0) return std::nullopt;
    const std::optional<double> seen = spun_.lateShare();
    if (spunNs_ <= 0) return seen;
    // A gap at a random phase of the schedule: the deadlines in all but its
    // last period come late.
    const double late = gaps_.sum([&](std::int64_t gap) {
        return gap > period ? static_cast<double>(gap) / static_cast<double>(period) - 1.0 : 0.0;
    });
    const double kept = current == SamplingRegime::Spinning ? 1.0 : KEPT_SHARE;
    if (spunNs_ < kept * static_cast<double>(MIN_SPUN_NS) && late < kept * MIN_SPUN_LATE) return seen;
    const double modelled = late / (spunNs_ / static_cast<double>(period));
    return seen && *seen > modelled ? *seen : modelled;
}

SamplingRegime RegimeJudge::regimeFor(std::int64_t period, std::int64_t margin, std::int64_t marginFloor,
                                      SamplingRegime current) const {
    // No time left to sleep in.
    if (period <= margin) return SamplingRegime::Spinning;
    const std::optional<double> sleeping = sleepingLateShare(period, margin);
    const std::optional<double> spinning = spinningLateShare(period, current);
    const bool sleepPays = 6 * marginFloor <= period;
    if (sleepPays && (!sleeping || *sleeping <= HOLD_LATE_SHARE)) return SamplingRegime::Sleeping;
    if (!spinning || *spinning <= HOLD_LATE_SHARE) return SamplingRegime::Spinning;
    if (!sleeping) return SamplingRegime::Sleeping;
    const double gain = sleepPays ? 1.0 : UNPAID_SLEEP_GAIN;
    return *sleeping * gain < *spinning ? SamplingRegime::Sleeping : SamplingRegime::Spinning;
}

}  // namespace zap

#include "platform/pc/regime_judge.h"

#include <algorithm>
#include <cmath>

namespace zap {

namespace {

// A slow wake or a hold or two is chance on any machine: a regime is judged
// by the deliveries its evidence makes late only once more than that many
// wakes or holds made any, so that a single slow wake among the first few
// at the tick rate does not condemn sleeping.
double beyondChance(double late, double events) { return events > RegimeJudge::CHANCE_EVENTS ? late : 0.0; }

// The deliveries a hold of this long past a deadline makes late, from a
// deadline on (a sleeper's) or at a random phase (a spinner's).
double lateAfterSleep(std::int64_t held, std::int64_t period) {
    return held > period ? std::ceil(static_cast<double>(held) / static_cast<double>(period)) - 1.0 : 0.0;
}
double lateAfterGap(std::int64_t gap, std::int64_t period) {
    return gap > period ? static_cast<double>(gap) / static_cast<double>(period) - 1.0 : 0.0;
}

}  // namespace

void RegimeJudge::startSchedule(std::int64_t period) {
    if (period == deliveriesPeriod_) return;
    deliveriesPeriod_ = period;
    slept_ = {};
    spun_ = {};
}

void RegimeJudge::observeDelivery(SamplingRegime waitedBy, std::uint32_t late) {
    Deliveries& d = deliveriesBy(waitedBy);
    d.made += 1;
    d.late += late;
}

std::optional<double> RegimeJudge::Deliveries::lateShare(bool modelKnown) const {
    // Beside a model that knows the machine, only enough deliveries to show
    // a share ten times smaller than the hold share speak; on their own (a
    // try), ten lost already say it fails.
    if (made * HOLD_LATE_SHARE < (modelKnown ? 10 : 1) && (modelKnown || late < MIN_SPUN_LATE)) return std::nullopt;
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
    const double late = wakes_.sum([&](std::int64_t delay) { return lateAfterSleep(delay - margin, period); });
    const double events = wakes_.sum([&](std::int64_t delay) { return delay - margin > period ? 1.0 : 0.0; });
    const double modelled = beyondChance(late, events) / wakes_.total();
    const std::optional<double> seen = slept_.lateShare(sleepsRealTime_);
    return seen && *seen > modelled ? *seen : modelled;
}

std::optional<double> RegimeJudge::spinningLateShare(std::int64_t period, SamplingRegime current) const {
    if (period <= 0) return std::nullopt;
    const double late = gaps_.sum([&](std::int64_t gap) { return lateAfterGap(gap, period); });
    const double events = gaps_.sum([&](std::int64_t gap) { return gap > period ? 1.0 : 0.0; });
    const double kept = current == SamplingRegime::Spinning ? 1.0 : KEPT_SHARE;
    const bool modelKnown = spunNs_ >= kept * static_cast<double>(MIN_SPUN_NS) || late >= kept * MIN_SPUN_LATE;
    const std::optional<double> seen = spun_.lateShare(modelKnown);
    if (!modelKnown) return seen;
    const double modelled = beyondChance(late, events) / (spunNs_ / static_cast<double>(period));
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

#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "model/timer_clock.h"

namespace zap {

// How far apart a capture's samples are. Devices and files give an exact
// rate in Hz (24 MHz is 24000000). The interval timer gives a clock rate
// figure and a clock code, and from them a period in microseconds as a
// float: the listing's TIME column and the data file have always worked
// from that float, so it is kept as it is and widened only in the product.
class TimeBase {
public:
    constexpr TimeBase() = default;
    static constexpr TimeBase ofRate(std::uint64_t hertz) {
        TimeBase base;
        base.rateHz_ = hertz;
        return base;
    }
    // A timer's period without the rate and code it came from.
    static constexpr TimeBase ofTimerPeriod(float microseconds) {
        TimeBase base;
        base.timer_ = true;
        base.timerPeriod_ = microseconds > 0.0f && microseconds < 3.4e38f ? microseconds : 0.0f;
        return base;
    }
    static TimeBase ofTimer(float clockRate, int clockCode) {
        TimeBase base;
        base.timer_ = true;
        base.clockRate_ = clockRate;
        base.clockCode_ = static_cast<std::int16_t>(clockCode);
        base.timerPeriod_ = samplePeriodFor(clockRate, clockCode);
        return base;
    }

    constexpr bool known() const { return timer_ ? timerPeriod_ > 0.0f : rateHz_ > 0; }
    constexpr bool isTimer() const { return timer_; }
    // The timer's period, rate figure and clock code as they were kept; 0
    // when the base is not the timer's.
    constexpr float timerPeriod() const { return timer_ ? timerPeriod_ : 0.0f; }
    constexpr float timerClockRate() const { return timer_ ? clockRate_ : 0.0f; }
    constexpr std::int16_t timerClockCode() const { return timer_ ? clockCode_ : std::int16_t{0}; }
    // The rate in Hz: exact from a device or file, rounded from the
    // timer's period; 0 when not known.
    std::uint64_t rateHz() const {
        if (!timer_) return rateHz_;
        return timerPeriod_ > 0.0f ? static_cast<std::uint64_t>(std::llround(1e6 / static_cast<double>(timerPeriod_))) : 0;
    }
    double periodMicroseconds() const { return microseconds(1); }

    // The time of `samples` sample intervals (negative before), 0 without a base.
    double microseconds(std::int64_t samples) const {
        if (timer_) return static_cast<double>(samples) * static_cast<double>(timerPeriod_);
        return rateHz_ > 0 ? static_cast<double>(samples) * 1e6 / static_cast<double>(rateHz_) : 0.0;
    }
    // In milliseconds as the listing prints it: for the timer, the count
    // widened, times the widened float period, over 1000.
    double milliseconds(std::int64_t samples) const {
        if (timer_) return static_cast<double>(samples) * static_cast<double>(timerPeriod_) / 1000.0;
        return rateHz_ > 0 ? static_cast<double>(samples) * 1e3 / static_cast<double>(rateHz_) : 0.0;
    }
    // The whole number of samples nearest to a time; nothing without a base.
    std::optional<std::int64_t> samplesIn(double microseconds) const {
        if (!known() || !std::isfinite(microseconds)) return std::nullopt;
        const double samples = microseconds / periodMicroseconds();
        if (!(std::abs(samples) < 9.0e18)) return std::nullopt;
        return static_cast<std::int64_t>(std::llround(samples));
    }

    bool operator==(const TimeBase&) const = default;

private:
    std::uint64_t rateHz_ = 0;
    float clockRate_ = 0.0f;
    float timerPeriod_ = 0.0f;
    std::int16_t clockCode_ = 0;
    bool timer_ = false;
};

}  // namespace zap

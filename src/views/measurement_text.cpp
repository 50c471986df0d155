/*
 * Writes times, frequencies and the two measurement rows as text into buffers the caller owns. The
 * row functions first turn each quantity into its own small buffer, or into "-" when it isn't
 * known, and then join the pieces with one snprintf. decimalsFor gives both unit formats their
 * number of significant digits.
 */
#include "views/measurement_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "views/pulse_measurement.h"

namespace zap {

namespace {

// Decimals that leave `significant` digits of a value below 1000 (at least
// the whole part); one fewer when rounding carries it into the next decade.
int decimalsFor(double magnitude, int significant, int most) {
    int decimals = most;
    // For 4 digits and at most 3 decimals the limits are 10, 100 and 1000: 83.86 passes the first
    // and keeps 2 decimals.
    for (double limit = std::pow(10.0, significant - most); decimals > 0 && magnitude >= limit; limit *= 10.0) --decimals;
    const double scale = std::pow(10.0, decimals);
    // 9.9996 would round to 10.000, five digits, so it gives up one decimal and prints as 10.00.
    if (decimals > 0 && std::round(magnitude * scale) / scale >= std::pow(10.0, significant - decimals)) --decimals;
    return decimals;
}

constexpr const char* NOT_KNOWN = "-";

// Time of `samples` sample periods, or "-" without a period.
const char* samplesTime(std::optional<SampleIndex> samples, const TimeBase& timeBase, std::span<char, QUANTITY_TEXT_SIZE> buffer) {
    if (!samples || !timeBase.known()) return NOT_KNOWN;
    return durationText(timeBase.microseconds(*samples), buffer);
}

const char* samplesFrequency(std::optional<SampleIndex> samples, const TimeBase& timeBase,
                             std::span<char, QUANTITY_TEXT_SIZE> buffer) {
    // A distance of zero has no frequency; testing it here avoids a division by zero.
    if (!samples || *samples == 0 || !timeBase.known()) return NOT_KNOWN;
    // The absolute value gives a cursor left of the marker the same frequency as one equally far
    // to the right.
    return frequencyText(1e6 / std::abs(timeBase.microseconds(*samples)), buffer);
}

const char* countText(std::optional<SampleIndex> samples, std::span<char, QUANTITY_TEXT_SIZE> buffer) {
    if (!samples) return NOT_KNOWN;
    std::snprintf(buffer.data(), buffer.size(), "%lld", static_cast<long long>(*samples));
    return buffer.data();
}

}  // namespace

char* durationText(double microseconds, std::span<char, QUANTITY_TEXT_SIZE> buffer) {
    const double magnitude = std::abs(microseconds);
    double value = microseconds;
    const char* unit = "us";
    if (magnitude >= 1e6) {
        value = microseconds / 1e6;
        unit = "s";
    } else if (magnitude >= 100.0) {
        value = microseconds / 1e3;
        unit = "ms";
    }
    // Digits are counted on the absolute value, so a minus sign doesn't cost one.
    std::snprintf(buffer.data(), buffer.size(), "%.*f %s", decimalsFor(std::abs(value), 4, 3), value, unit);
    return buffer.data();
}

char* frequencyText(double hertz, std::span<char, QUANTITY_TEXT_SIZE> buffer) {
    double value = hertz;
    const char* unit = "Hz";
    // Thresholds of the values that three digits round up to 1000.
    if (std::abs(hertz) >= 999.5e3) {
        value = hertz / 1e6;
        unit = "MHz";
    } else if (std::abs(hertz) >= 999.5) {
        // 999.7 Hz comes here and prints as 1.00 kHz, where the Hz format would give 1000.
        value = hertz / 1e3;
        unit = "kHz";
    }
    std::snprintf(buffer.data(), buffer.size(), "%.*f %s", decimalsFor(std::abs(value), 3, 2), value, unit);
    return buffer.data();
}

char* markerRowText(const Capture& capture, SampleIndex markerIndex, SampleIndex cursorIndex,
                    std::span<char, MEASUREMENT_ROW_SIZE> buffer) {
    // Negative when the cursor is left of the marker; the time then carries the minus sign too.
    const SampleIndex delta = cursorIndex - markerIndex;
    std::array<char, QUANTITY_TEXT_SIZE> time{};
    std::array<char, QUANTITY_TEXT_SIZE> frequency{};
    std::snprintf(buffer.data(), buffer.size(), "MARKER %+5lld  DELTA %+lld  %s  %s",
                  static_cast<long long>(capture.clockOf(markerIndex)), static_cast<long long>(delta),
                  samplesTime(delta, capture.timeBase, time), samplesFrequency(delta, capture.timeBase, frequency));
    return buffer.data();
}

char* measurementRowText(const Capture& capture, int channel, SampleIndex cursorIndex,
                         std::span<char, MEASUREMENT_ROW_SIZE> buffer) {
    const std::optional<PulseMeasurement> m = measurePulse(capture, channel, cursorIndex);
    if (!m) {
        std::snprintf(buffer.data(), buffer.size(), "CHANNEL %d: NO SAMPLE HERE", channel);
        return buffer.data();
    }
    // Each quantity needs a buffer of its own, because the final snprintf reads them all at once
    // and a shared one would show the last text everywhere.
    std::array<std::array<char, QUANTITY_TEXT_SIZE>, 8> t{};
    char duty[QUANTITY_TEXT_SIZE] = "-";
    if (m->dutyPercent) {
        // Rounding to tenths comes before the test for a whole number, so 49.97 prints as 50 % and
        // not 50.0 %, while 33.33 prints as 33.3 %.
        const double rounded = std::round(*m->dutyPercent * 10.0) / 10.0;
        std::snprintf(duty, sizeof duty, "%.*f %%", rounded == std::round(rounded) ? 0 : 1, rounded);
    }
    const TimeBase& period = capture.timeBase;
    // The run under the cursor comes first, so the HIGH and LOW labels swap places with its level.
    std::snprintf(buffer.data(), buffer.size(), "%s %s %s  %s %s %s  PERIOD %s %s %s  DUTY %s", m->high ? "HIGH" : "LOW",
                  countText(m->width, t[0]), samplesTime(m->width, period, t[1]), m->high ? "LOW" : "HIGH",
                  countText(m->oppositeWidth, t[2]), samplesTime(m->oppositeWidth, period, t[3]),
                  countText(m->period, t[4]), samplesTime(m->period, period, t[5]),
                  samplesFrequency(m->period, period, t[6]), duty);
    return buffer.data();
}

}  // namespace zap

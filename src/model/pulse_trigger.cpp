/*
 * Reads and writes pulse triggers as text and converts their width to a number of samples. The
 * text form is a channel, a colon, an optional level letter, '<' or '>', and a width that is
 * either a time or a count of samples. parsePulseTrigger takes the channel off and leaves the rest
 * to parsePulseWidth, and pulseTriggerText builds on pulseWidthText in the same way. A time is
 * held in whole nanoseconds until pulseInSamples divides it by the sample period.
 */
#include "model/pulse_trigger.h"

#include <cmath>
#include <limits>

namespace zap {

namespace {

struct TimeUnit {
    std::string_view suffix;
    std::uint64_t nanoseconds;
};
// Longest suffix first where one ends another ("ms" before "s").
constexpr TimeUnit TIME_UNITS[] = {{"ns", 1}, {"us", 1'000}, {"ms", 1'000'000}, {"s", 1'000'000'000}};
// Nothing a capture holds is longer than this.
constexpr double LONGEST_WIDTH_NS = 1e13;

// Goes down from seconds and takes the first unit that divides the width evenly, so the text is
// exact: 2000000 gives "2ms" and 1500 gives "1500ns". The loop relies on TIME_UNITS growing from
// ns to s.
std::string widthText(const PulseTrigger& pulse) {
    if (!pulse.inTime) return std::to_string(pulse.width);
    for (int k = 3; k > 0; --k)
        if (pulse.width % TIME_UNITS[k].nanoseconds == 0)
            return std::to_string(pulse.width / TIME_UNITS[k].nanoseconds) + std::string(TIME_UNITS[k].suffix);
    return std::to_string(pulse.width) + "ns";
}

// A decimal figure: digits with at most one point among them.
std::optional<double> decimalFigure(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    double value = 0.0;
    double scale = 0.0;
    bool digits = false;
    for (const char c : text) {
        // scale is 0 until the point is met, so a second point fails this test and is refused
        // below as no digit. In "2.5" the 5 is added at a scale of 0.1. ".5" and "5." pass, a lone
        // "." does not.
        if (c == '.' && scale == 0.0) {
            scale = 1.0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        if (scale != 0.0) {
            scale /= 10.0;
            value += (c - '0') * scale;
        } else {
            value = value * 10.0 + (c - '0');
        }
    }
    if (!digits) return std::nullopt;
    return value;
}

}  // namespace

std::string pulseWidthText(const PulseTrigger& pulse) {
    return std::string(pulse.low ? "L" : "H") + (pulse.longer ? ">" : "<") + widthText(pulse);
}

std::string pulseTriggerText(const PulseTrigger& pulse) { return std::to_string(pulse.channel) + ":" + pulseWidthText(pulse); }

std::optional<PulseTrigger> parsePulseWidth(std::string_view text, int channel) {
    PulseTrigger pulse;
    pulse.channel = channel;
    // The letter may be left out, and low then keeps the value a new PulseTrigger has.
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h' || text[0] == 'L' || text[0] == 'l')) {
        pulse.low = text[0] == 'L' || text[0] == 'l';
        text.remove_prefix(1);
    }
    if (text.empty() || (text[0] != '<' && text[0] != '>')) return std::nullopt;
    pulse.longer = text[0] == '>';
    text.remove_prefix(1);
    std::uint64_t unit = 0;
    for (const TimeUnit& candidate : TIME_UNITS) {
        if (text.size() > candidate.suffix.size() && text.ends_with(candidate.suffix)) {
            unit = candidate.nanoseconds;
            text.remove_suffix(candidate.suffix.size());
            break;
        }
    }
    const std::optional<double> figure = decimalFigure(text);
    if (!figure) return std::nullopt;
    if (unit == 0) {
        // A count of samples is whole.
        if (text.find('.') != std::string_view::npos || *figure < 1.0 || *figure > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        pulse.width = static_cast<std::uint64_t>(*figure);
        return pulse;
    }
    // Rounds to whole nanoseconds before the range test: "1.5us" gives 1500, while "0.4ns" rounds
    // to 0 and is refused.
    const double nanoseconds = std::round(*figure * static_cast<double>(unit));
    if (!(nanoseconds >= 1.0 && nanoseconds <= LONGEST_WIDTH_NS)) return std::nullopt;
    pulse.inTime = true;
    pulse.width = static_cast<std::uint64_t>(nanoseconds);
    return pulse;
}

std::optional<PulseTrigger> parsePulseTrigger(std::string_view text, int channelCount) {
    const std::size_t colon = text.find(':');
    // Allows one or two characters for the channel, which also keeps the sum below small. Channels
    // count from 0, so with five of them "4:" is the last one accepted.
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return std::nullopt;
    int channel = 0;
    for (const char c : text.substr(0, colon)) {
        if (c < '0' || c > '9') return std::nullopt;
        channel = channel * 10 + (c - '0');
    }
    if (channel >= channelCount) return std::nullopt;
    return parsePulseWidth(text.substr(colon + 1), channel);
}

std::optional<PulseSamples> pulseInSamples(const PulseTrigger& pulse, double periodNanoseconds) {
    PulseSamples samples{pulse.channel, pulse.low, pulse.longer, 0};
    if (!pulse.used()) return samples;
    constexpr double most = std::numeric_limits<std::uint32_t>::max();
    if (!pulse.inTime) {
        samples.width = static_cast<std::uint32_t>(std::min<double>(static_cast<double>(pulse.width), most));
        return samples;
    }
    // Only a width in time needs the period, so a count of samples is converted above whatever the
    // period is. The negated comparison also catches NaN.
    if (!(periodNanoseconds > 0.0) || !std::isfinite(periodNanoseconds)) return std::nullopt;
    double periods = static_cast<double>(pulse.width) / periodNanoseconds;
    // A time that is a whole number of samples but for rounding is that number.
    if (const double whole = std::round(periods); std::abs(periods - whole) < 1e-6 * std::max(1.0, whole)) periods = whole;
    // Rounds so that comparing whole counts gives the same answer as the exact width. At 200 ns a
    // sample, 1100 ns is 5.5 samples: "longer than 5.5" becomes longer than 5, and "shorter than
    // 5.5" becomes shorter than 6.
    const double width = pulse.longer ? std::floor(periods) : std::ceil(periods);
    // Limited before the cast, because converting a double beyond the range of the integer type is
    // undefined.
    samples.width = static_cast<std::uint32_t>(std::min(width, most));
    return samples;
}

}  // namespace zap

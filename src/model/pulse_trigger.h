#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zap {

// A pulse-width trigger: it fires at the sample that ends a high (or low)
// pulse on one channel, a pulse whose start was seen, when that pulse was
// shorter (or longer) than a width given in samples or as a time.
struct PulseTrigger {
    int channel = -1;  // none below 0
    bool low = false;
    bool longer = false;
    // Samples, or nanoseconds when inTime.
    std::uint64_t width = 0;
    bool inTime = false;

    constexpr bool used() const { return channel >= 0; }
    bool operator==(const PulseTrigger&) const = default;
};

// The same at one sample rate: a pulse of `length` samples fits when it
// is shorter than width (longer: longer than width).
struct PulseSamples {
    int channel = -1;
    bool low = false;
    bool longer = false;
    std::uint32_t width = 0;

    constexpr bool used() const { return channel >= 0; }
    constexpr bool fits(std::uint32_t length) const { return length != 0 && (longer ? length > width : length < width); }
    bool operator==(const PulseSamples&) const = default;
};

// "3:H<2us", "0:L>10ms", "1:H<5" (samples).
std::string pulseTriggerText(const PulseTrigger& pulse);
// The width and comparison alone, as the trigger screen asks for them: "H<2us".
std::string pulseWidthText(const PulseTrigger& pulse);

// "CH:<WIDTH" or "CH:>WIDTH", H or L after the colon for a high (the
// default) or low pulse, the width a count of samples or a time in ns,
// us, ms or s ("2us", "0.5ms"); none for anything else, or for a channel
// outside 0..channelCount-1.
std::optional<PulseTrigger> parsePulseTrigger(std::string_view text, int channelCount);
// The part after the colon, for a channel already chosen.
std::optional<PulseTrigger> parsePulseWidth(std::string_view text, int channel);

// The trigger at samples periodNanoseconds apart: a time becomes the
// whole samples that keep the comparison exact (shorter than 2 us at 1 us
// a sample: below 2 samples; longer than 2.5 us: above 2). Nothing when
// a time is given and the period is not known.
std::optional<PulseSamples> pulseInSamples(const PulseTrigger& pulse, double periodNanoseconds);

}  // namespace zap

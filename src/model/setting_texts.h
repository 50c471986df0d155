#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zap {

inline constexpr std::size_t TRIGGER_TEXT_SIZE = 10;
inline constexpr std::size_t CLOCK_TEXT_SIZE = 40;

// "XXXX XXXX": bits 7..0 of the trigger as 0, 1 or X. Returns the buffer.
char* triggerText(std::uint16_t pattern, std::uint16_t dontCare, std::span<char, TRIGGER_TEXT_SIZE> buffer);
// The same with R and F for the channels 0..4 of the edge masks.
char* triggerText(std::uint16_t pattern, std::uint16_t dontCare, std::uint16_t rising, std::uint16_t falling,
                  std::span<char, TRIGGER_TEXT_SIZE> buffer);

// The trigger a text in triggerText's shape gives ("XXXX X0XX", R and F
// only in the four right-hand places and channel 4); none for any other text.
struct TriggerSetting {
    std::uint16_t pattern = 0;
    std::uint16_t dontCare = 0;
    std::uint16_t rising = 0;
    std::uint16_t falling = 0;
    bool operator==(const TriggerSetting&) const = default;
};
std::optional<TriggerSetting> parseTriggerText(std::string_view text);

// The trigger of an input with channelCount channels (1..16), one place a
// channel, the rightmost channel 0, in groups of four from the left as the
// bit editor shows them: "XXXX XXXR" for eight, "XXXX XXXX XXXX XXR1" for
// sixteen; R and F on any channel.
std::string channelTriggerText(const TriggerSetting& setting, int channelCount);
// The same back, spaces anywhere; fewer places than channels leave the
// channels left of them X. None for a text with more places than
// channels, or a place that is not 0, 1, X, R or F.
std::optional<TriggerSetting> parseChannelTriggerText(std::string_view text, int channelCount);

// " %5.2f Khz  %5.1f uSec" for a clock code at this clockRate.
char* clockText(std::int16_t clockCode, float clockRate, std::span<char, CLOCK_TEXT_SIZE> buffer);

}  // namespace zap

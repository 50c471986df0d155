#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// " %5.2f Khz  %5.1f uSec" for a clock code at this clockRate.
char* clockText(std::int16_t clockCode, float clockRate, std::span<char, CLOCK_TEXT_SIZE> buffer);

}  // namespace zap

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zap {

inline constexpr std::size_t TRIGGER_TEXT_SIZE = 10;
inline constexpr std::size_t CLOCK_TEXT_SIZE = 40;

// "XXXX XXXX": bits 7..0 of the trigger as 0, 1 or X. Returns the buffer.
char* triggerText(std::uint16_t pattern, std::uint16_t dontCare, std::span<char, TRIGGER_TEXT_SIZE> buffer);

// " %5.2f Khz  %5.1f uSec" for a clock code at this clockRate.
char* clockText(std::int16_t clockCode, float clockRate, std::span<char, CLOCK_TEXT_SIZE> buffer);

}  // namespace zap

#include "model/setting_texts.h"

#include <cmath>

#include "model/bit_groups.h"
#include "model/capture.h"
#include "platform/console/console.h"

namespace zap {

namespace {
// Only a loaded data file can bring a rate or code without a meaning; it
// gets a fixed text of the same shape rather than a division by zero.
constexpr const char* UNKNOWN_CLOCK_TEXT = "  ?.?? Khz    ?.? uSec";
// Timer counts 1..65535 give clockRate 2.385 down to about 0.0000364.
constexpr double LOWEST_RATE = TIMER_RATE_X2 / 65535.0 * 0.999;
constexpr double HIGHEST_RATE = TIMER_RATE_X2 * 1.001;
}  // namespace

char* triggerText(std::uint16_t pattern, std::uint16_t dontCare, std::span<char, TRIGGER_TEXT_SIZE> buffer) {
    return bitGroupsText(pattern, dontCare, 8, buffer);
}

char* clockText(std::int16_t clockCode, float clockRate, std::span<char, CLOCK_TEXT_SIZE> buffer) {
    const float rate = clockRate;
    const float multiplier = periodMultiplier(clockCode);
    if (multiplier == 0.0f || !std::isfinite(rate) || rate < LOWEST_RATE || rate > HIGHEST_RATE) {
        return formatText(buffer, "%s", UNKNOWN_CLOCK_TEXT);
    }
    const float codeRate = rate / multiplier;
    const float period = 1.0f / codeRate;
    return formatText(buffer, " %5.2f Khz  %5.1f uSec", static_cast<double>(codeRate * 1000.0f), static_cast<double>(period));
}

}  // namespace zap

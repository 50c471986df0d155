/*
 * Turns trigger settings and the sample clock into the texts shown for them, and trigger texts
 * back into settings. There are two trigger forms: a fixed one of eight places with a space in the
 * middle, and one sized to a channel count. In both, the highest channel stands on the left, and a
 * place reads 0, 1, X, R or F. The parsers reject a whole text on the first character that does
 * not fit.
 */
#include "model/setting_texts.h"

#include <cmath>

#include "model/bit_groups.h"
#include "model/capture.h"
#include "model/timer_clock.h"
#include "platform/console/console.h"

namespace zap {

namespace {
// Only a loaded data file can bring a rate or code without a meaning; it
// gets a fixed text of the same shape rather than a division by zero.
constexpr const char* UNKNOWN_CLOCK_TEXT = "  ?.?? Khz    ?.? uSec";
// Timer counts 1..65535 give clockRate 2.385 down to about 0.0000364.
constexpr double LOWEST_RATE = TIMER_RATE_X2 / 65535.0 * 0.999;
// Both limits leave a margin of 0.1 percent, so that float rounding does not turn away a rate from
// the shortest or longest timer count.
constexpr double HIGHEST_RATE = TIMER_RATE_X2 * 1.001;
}  // namespace

char* triggerText(std::uint16_t pattern, std::uint16_t dontCare, std::span<char, TRIGGER_TEXT_SIZE> buffer) {
    return bitGroupsText(pattern, dontCare, 8, buffer);
}

// Writes the levels first and then puts the edge letters over them. Where a channel has both edges
// set, R wins.
char* triggerText(std::uint16_t pattern, std::uint16_t dontCare, std::uint16_t rising, std::uint16_t falling,
                  std::span<char, TRIGGER_TEXT_SIZE> buffer) {
    triggerText(pattern, dontCare, buffer);
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        // Place 4 is the space: channel 0 goes to place 8, channel 3 to place 5 and channel 4 to
        // place 3.
        const std::size_t place = channel < 4 ? static_cast<std::size_t>(8 - channel) : 3;
        if ((rising >> channel) & 1) buffer[place] = 'R';
        else if ((falling >> channel) & 1) buffer[place] = 'F';
    }
    return buffer.data();
}

// "0000 1X1R" gives pattern 0x0F, dontCare 0x04 and rising 0x01. An X sets its bit in both masks,
// the form findWord needs to match at all.
std::optional<TriggerSetting> parseTriggerText(std::string_view text) {
    if (text.size() != TRIGGER_TEXT_SIZE - 1 || text[4] != ' ') return std::nullopt;
    TriggerSetting setting;
    int bit = 7;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4) continue;
        const auto mask = static_cast<std::uint16_t>(1u << bit);
        switch (text[i]) {
            case '0': break;
            case '1': setting.pattern |= mask; break;
            case 'X':
            case 'x':
                setting.pattern |= mask;
                setting.dontCare |= mask;
                break;
            case 'R':
            case 'r':
                if (bit >= CHANNEL_COUNT) return std::nullopt;
                // R asks for a 1 and F leaves a 0, the level the channel has once the edge has
                // passed.
                setting.pattern |= mask;
                setting.rising |= mask;
                break;
            case 'F':
            case 'f':
                if (bit >= CHANNEL_COUNT) return std::nullopt;
                setting.falling |= mask;
                break;
            default: return std::nullopt;
        }
        --bit;
    }
    return setting;
}

std::string channelTriggerText(const TriggerSetting& setting, int channelCount) {
    std::string text;
    for (int channel = channelCount - 1; channel >= 0; --channel) {
        const auto bit = static_cast<std::uint16_t>(1u << channel);
        // Edges are looked at after the levels because an R place also has its pattern bit set and
        // would otherwise read 1.
        char place = (setting.dontCare & bit) != 0 ? 'X' : (setting.pattern & bit) != 0 ? '1' : '0';
        if ((setting.rising & bit) != 0) place = 'R';
        else if ((setting.falling & bit) != 0) place = 'F';
        // Six channels give "XXXX XX"; the test for channel 0 avoids a space at the end when the
        // count is a multiple of four.
        text += place;
        // Groups of four from the left, as the bit editor places them.
        if ((channelCount - 1 - channel) % 4 == 3 && channel != 0) text += ' ';
    }
    return text;
}

// Spaces may stand anywhere, and the last place is channel 0. "1R0" gives pattern 0xFFFE, dontCare
// 0xFFF8 and rising 0x02.
std::optional<TriggerSetting> parseChannelTriggerText(std::string_view text, int channelCount) {
    std::string places;
    for (const char c : text)
        if (c != ' ') places += c;
    if (places.empty() || static_cast<int>(places.size()) > channelCount || channelCount > MAX_CHANNELS) return std::nullopt;
    TriggerSetting setting;
    // Channels without a place are X.
    setting.pattern = setting.dontCare = static_cast<std::uint16_t>(0xFFFFu << places.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
        const auto bit = static_cast<std::uint16_t>(1u << (places.size() - 1 - k));
        switch (places[k]) {
            case '0': break;
            case '1': setting.pattern |= bit; break;
            case 'X':
            case 'x':
                setting.pattern |= bit;
                setting.dontCare |= bit;
                break;
            case 'R':
            case 'r':
                setting.pattern |= bit;
                setting.rising |= bit;
                break;
            case 'F':
            case 'f': setting.falling |= bit; break;
            default: return std::nullopt;
        }
    }
    return setting;
}

char* clockText(std::int16_t clockCode, float clockRate, std::span<char, CLOCK_TEXT_SIZE> buffer) {
    const float rate = clockRate;
    const float multiplier = periodMultiplier(clockCode);
    // The zero test has to come before the division below.
    if (multiplier == 0.0f || !std::isfinite(rate) || rate < LOWEST_RATE || rate > HIGHEST_RATE) {
        return formatText(buffer, "%s", UNKNOWN_CLOCK_TEXT);
    }
    // A rate of 0.05 with a multiplier of 2 gives 0.025, shown as 25.00 Khz and 40.0 uSec.
    const float codeRate = rate / multiplier;
    const float period = 1.0f / codeRate;
    return formatText(buffer, " %5.2f Khz  %5.1f uSec", static_cast<double>(codeRate * 1000.0f), static_cast<double>(period));
}

}  // namespace zap

/*
 * Turns channel names in a decoder setting's text into channel numbers. The text is parsed, the
 * values of assignments to a decoder's own channels are looked up among the names, and the setting
 * is written out again. settingNamesChannels() answers from the text and the names alone, so it
 * can run before the list of decoders is at hand.
 */
#include "model/decoder_channel_names.h"

#include <algorithm>
#include <cctype>

namespace zap {

namespace {

// tolower takes no negative value but EOF, so each char goes through unsigned char first.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isChannelOf(const DecoderInfo& info, const std::string& name) {
    const auto in = [&](const std::vector<std::string>& list) { return std::find(list.begin(), list.end(), name) != list.end(); };
    return in(info.channels) || in(info.optionalChannels);
}

// Joins the parsed parts again: a comma between stacks, ">" between the decoders of a stack, and
// ":name=value" for each assignment, as in "spi:clk=0:mosi=1".
std::string settingText(const DecoderSetting& setting) {
    std::string text;
    for (std::size_t s = 0; s < setting.stacks.size(); ++s) {
        if (s > 0) text += ',';
        const DecoderStack& stack = setting.stacks[s];
        for (std::size_t d = 0; d < stack.size(); ++d) {
            if (d > 0) text += '>';
            text += stack[d].id;
            for (const DecoderAssignment& a : stack[d].assignments) text += ':' + a.name + '=' + a.value;
        }
    }
    return text;
}

}  // namespace

int channelOfName(std::string_view value, const ChannelNames& names) {
    const int count = static_cast<int>(names.size());
    // The configured names first: a channel may be called "ch1" on purpose.
    for (int k = 0; k < count; ++k)
        if (sameIgnoringCase(value, names[static_cast<std::size_t>(k)])) return k;
    // One or two digits at most: "ch07" is 7, "ch100" is no channel, and "ch5" is none with five
    // channels.
    if (value.size() > 2 && sameIgnoringCase(value.substr(0, 2), "ch") &&
        std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; }) && value.size() <= 4) {
        int number = 0;
        for (const char c : value.substr(2)) number = number * 10 + (c - '0');
        if (number < count) return number;
    }
    return -1;
}

std::string settingWithChannelNumbers(std::string_view text, const std::vector<DecoderInfo>& installed,
                                      const ChannelNames& names) {
    std::string problem;
    std::optional<DecoderSetting> setting = parseDecoderSetting(text, problem);
    if (!setting) return std::string(text);
    bool changed = false;
    for (DecoderStack& stack : setting->stacks) {
        for (DecoderRequest& request : stack) {
            const auto info = std::find_if(installed.begin(), installed.end(), [&](const DecoderInfo& i) { return i.id == request.id; });
            // Without its metadata nothing tells channels from options, so an unknown decoder's
            // values stay.
            if (info == installed.end()) continue;
            for (DecoderAssignment& a : request.assignments) {
                if (!isChannelOf(*info, a.name)) continue;
                const int channel = channelOfName(a.value, names);
                // A plain number ends here too, unless a channel has that very name.
                if (channel < 0) continue;
                a.value = std::to_string(channel);
                changed = true;
            }
        }
    }
    // With nothing replaced the given text goes back as it came, not rebuilt.
    return changed ? settingText(*setting) : std::string(text);
}

bool settingNamesChannels(std::string_view text, const ChannelNames& names) {
    std::string problem;
    const std::optional<DecoderSetting> setting = parseDecoderSetting(text, problem);
    if (!setting) return false;
    for (const DecoderStack& stack : setting->stacks)
        for (const DecoderRequest& request : stack)
            for (const DecoderAssignment& a : request.assignments) {
                const bool number = !a.value.empty() && std::all_of(a.value.begin(), a.value.end(), [](char c) { return c >= '0' && c <= '9'; });
                // An option's value that reads "ch1" counts too, as the assignment's own name is
                // not looked at here.
                if (!number && channelOfName(a.value, names) >= 0) return true;
            }
    return false;
}

}  // namespace zap

/*
 * Makes, parses and writes lists of channel names, and picks the ones a capture shows. Parsing and
 * picking both start from the numbered defaults and overwrite them, so a name that is not given
 * leaves its default.
 */
#include "model/channel_names.h"

namespace zap {

ChannelNames defaultChannelNames(int channelCount) {
    ChannelNames names;
    for (int k = 0; k < channelCount; ++k) names.push_back("ch" + std::to_string(k));
    return names;
}

ChannelNames parseChannelNames(std::string_view line) {
    ChannelNames names = defaultChannelNames();
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    std::size_t i = 0;
    for (std::size_t channel = 0; channel < names.size(); ++channel) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i == line.size()) break;
        std::string name;
        for (; i < line.size() && !isSpace(line[i]); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            // Characters past the limit are still read, so a 20-character name is cut to 16 and
            // its tail does not become the next channel's name.
            if (name.size() < CHANNEL_NAME_LENGTH) name += byte > 0x20 && byte < 0x7F ? static_cast<char>(byte) : '_';
        }
        names[channel] = name;
    }
    return names;
}

std::string channelNamesLine(const ChannelNames& names) {
    std::string line;
    for (const std::string& name : names) {
        if (!line.empty()) line += ' ';
        line += name;
    }
    return line;
}

ChannelNames channelNamesFor(const Capture& capture, const ChannelNames& configured) {
    ChannelNames names = defaultChannelNames(capture.channelCount);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // A list in the capture, even one of empty names, rules the configuration out: "SCK" and
        // "" show as SCK and ch1.
        if (k < capture.channelNames.size() && !capture.channelNames[k].empty()) names[k] = capture.channelNames[k];
        else if (capture.channelNames.empty() && k < configured.size()) names[k] = configured[k];
    }
    return names;
}

}  // namespace zap

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/capture.h"

namespace zap {

// Longest name kept; longer ones are cut.
inline constexpr std::size_t CHANNEL_NAME_LENGTH = 16;

// One name a channel, channel 0 first.
using ChannelNames = std::vector<std::string>;

// "ch0", "ch1", ...: the names without a configuration line, as the VCD
// export has always called the channels.
ChannelNames defaultChannelNames(int channelCount = CHANNEL_COUNT);

// Up to five names separated by white space; channels without one keep the
// default. Characters outside printable ASCII become '_'.
ChannelNames parseChannelNames(std::string_view line);

// The names as one line, without its line end.
std::string channelNamesLine(const ChannelNames& names);

// The names a capture's channels show: those the capture came with, else
// the configuration's for the channels it names, else ch0, ch1, ...
ChannelNames channelNamesFor(const Capture& capture, const ChannelNames& configured);

}  // namespace zap

#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/capture.h"

namespace zap {

// Longest name kept; longer ones are cut.
inline constexpr std::size_t CHANNEL_NAME_LENGTH = 16;

using ChannelNames = std::array<std::string, CHANNEL_COUNT>;

// "ch0".."ch4": the names without a configuration line, as the VCD export
// has always called the channels.
ChannelNames defaultChannelNames();

// Up to five names separated by white space; channels without one keep the
// default. Characters outside printable ASCII become '_'.
ChannelNames parseChannelNames(std::string_view line);

// The names as one line, without its line end.
std::string channelNamesLine(const ChannelNames& names);

}  // namespace zap

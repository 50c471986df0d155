#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/channel_names.h"
#include "model/decoder_setting.h"

namespace zap {

// The channel of a decoder's channel assignment given by name: "ch3" or a
// configured name ("clk=SCK"), either case; a number stays as it is. -1
// when the text names no channel of the capture's.
int channelOfName(std::string_view value, const ChannelNames& names);

// The setting as the decoders take it: every assignment to one of a
// decoder's channels that names a channel is given its number
// ("spi:clk=SCK:mosi=ch1" as "spi:clk=0:mosi=1" with SCK the first
// channel's name). Everything else, including what does not parse and
// names that are no channel's, is left for the setting's own check to
// report.
std::string settingWithChannelNumbers(std::string_view text, const std::vector<DecoderInfo>& installed,
                                      const ChannelNames& names);

// Whether some assignment's value names a channel by name rather than by
// number: only then does the setting need the decoders' metadata first.
bool settingNamesChannels(std::string_view text, const ChannelNames& names);

}  // namespace zap

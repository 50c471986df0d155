#include "app/writer_decoding.h"

#include <string>

#include "model/channel_names.h"
#include "model/decoder_channel_names.h"

namespace zap {

std::string commandLineSetting(const std::string& setting, const ChannelNames& names) {
    // Only channels given by name need every decoder's channels loaded.
    if (!settingNamesChannels(setting, names)) return setting;
    std::string problem;
    const std::vector<DecoderInfo>* installed = installedDecoders(problem);
    return installed != nullptr ? settingWithChannelNumbers(setting, *installed, names) : setting;
}

void decodeForWriters(const Capture& capture, WriterOptions& options, DecodeResult& result) {
    options.annotations = nullptr;
    options.decodeProblem.clear();
    if (options.decoderSetting.empty()) return;
    // A command line decodes once: only the decoders it names are loaded.
    result = decodeCapture(capture, commandLineSetting(options.decoderSetting, channelNamesFor(capture, {})), {}, false);
    if (result.status == DecodeStatus::Decoded) options.annotations = &result.annotations;
    else options.decodeProblem = result.message;
}

}  // namespace zap

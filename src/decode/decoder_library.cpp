/*
 * Stands between the program and the shared decoder worker: it answers by itself what needs no
 * worker and passes the rest on. A setting is parsed here first, so a typo or an empty setting
 * starts no process. decoderSettingProblem takes the same path as a real decode, with a small
 * made-up capture.
 */
#include "decode/decoder_library.h"

#include <vector>

namespace zap {

namespace {
constexpr const char* NOT_BUILT_IN = "protocol decoders not installed (built without libsigrokdecode)";
}

bool decodersBuiltIn() { return ZAP_WITH_DECODE != 0; }

bool decodersLoaded() { return !decodersBuiltIn() || decoderWorker().catalogueReady(); }

void prepareDecoders() {
    if (decodersBuiltIn()) decoderWorker().prepareCatalogue();
}

const std::vector<DecoderInfo>* installedDecoders(std::string& problem) {
    if (!decodersBuiltIn()) {
        problem = NOT_BUILT_IN;
        return nullptr;
    }
    return decoderWorker().catalogue(problem);
}

DecodeResult decodeCapture(const Capture& capture, std::string_view setting, const DecodeProgress& progress, bool loadAll) {
    DecodeResult result;
    std::string problem;
    const std::optional<DecoderSetting> parsed = parseDecoderSetting(setting, problem);
    if (!parsed) {
        result.message = problem;
        return result;
    }
    if (parsed->empty()) {
        // Comes before the check for the library, so an empty setting succeeds in a build without
        // decoders too.
        result.status = DecodeStatus::Decoded;
        return result;
    }
    if (!decodersBuiltIn()) {
        result.message = NOT_BUILT_IN;
        return result;
    }
    return decoderWorker().decode(capture, setting, loadAll, progress);
}

std::string decoderSettingProblem(std::string_view setting, std::uint64_t sampleRate, int channelCount) {
    // A few idle samples go through the same checks a capture's would.
    SampleStore idle(channelCount > 8 ? 2 : 1);
    // Sixteen zero samples, so the valid range below runs from 0 to 15.
    idle.appendWords(std::vector<std::uint16_t>(16, 0));
    Capture probe;
    probe.setSamples(std::move(idle));
    probe.channelCount = channelCount;
    probe.timeBase = TimeBase::ofRate(sampleRate);
    probe.clockOrigin = 0;
    probe.noTrigger = true;
    probe.firstIndex = 0;
    probe.lastIndex = probe.sampleCount() - 1;
    const DecodeResult result = decodeCapture(probe, setting, {}, false);
    // Idle lines seldom decode to anything, so finding nothing still means the setting was
    // accepted.
    if (result.status == DecodeStatus::Decoded || result.status == DecodeStatus::NothingFound) return {};
    return result.message;
}

}  // namespace zap

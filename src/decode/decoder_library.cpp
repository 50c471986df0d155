#include "decode/decoder_library.h"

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
        result.status = DecodeStatus::Decoded;
        return result;
    }
    if (!decodersBuiltIn()) {
        result.message = NOT_BUILT_IN;
        return result;
    }
    return decoderWorker().decode(capture, setting, loadAll, progress);
}

}  // namespace zap

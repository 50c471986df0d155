// The decoder layer of a build without libsigrokdecode: every request
// says that the decoders are not there.
#include "decode/decoder_library.h"

namespace zap {

namespace {
constexpr const char* NOT_BUILT_IN = "protocol decoders not installed (built without libsigrokdecode)";
}

bool decodersBuiltIn() { return false; }

bool decodersLoaded() { return true; }

const std::vector<DecoderInfo>* installedDecoders(std::string& problem) {
    problem = NOT_BUILT_IN;
    return nullptr;
}

DecodeResult decodeCapture(const Capture&, std::string_view setting) {
    DecodeResult result;
    std::string problem;
    const std::optional<DecoderSetting> parsed = parseDecoderSetting(setting, problem);
    if (parsed && parsed->empty()) {
        result.status = DecodeStatus::Decoded;
        return result;
    }
    result.message = NOT_BUILT_IN;
    return result;
}

}  // namespace zap

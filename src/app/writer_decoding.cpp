#include "app/writer_decoding.h"

namespace zap {

void decodeForWriters(const Capture& capture, WriterOptions& options, DecodeResult& result) {
    options.annotations = nullptr;
    options.decodeProblem.clear();
    if (options.decoderSetting.empty()) return;
    // A command line decodes once: only the decoders it names are loaded.
    result = decodeCapture(capture, options.decoderSetting, {}, false);
    if (result.status == DecodeStatus::Decoded) options.annotations = &result.annotations;
    else options.decodeProblem = result.message;
}

}  // namespace zap

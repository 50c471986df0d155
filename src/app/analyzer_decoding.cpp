/*
 * Keeps the decoder annotations of the last decoded capture and repeats the decoding only when the
 * capture differs. A new setting comes in through apply, which decodes with it at once, so the
 * cached result matches the setting too.
 */
#include "app/analyzer_decoding.h"

#include "decode/decoder_library.h"
#include "platform/console/console.h"
#include "settings/decoder_line.h"

namespace zap {

const Annotations& AnalyzerDecoding::annotations(const Capture& capture) {
    update(capture);
    return annotations_;
}

// Returns a message only from the call that decoded; a repeat with an equal capture returns an
// empty one.
std::string AnalyzerDecoding::update(const Capture& capture) {
    if (setting_.empty()) {
        annotations_ = {};
        return {};
    }
    if (decoded_ && *decoded_ == capture) return {};
    // Remembered before the result is known, so a failed decode is not repeated for the same
    // capture.
    decoded_ = capture;
    DecodeResult result = decodeCapture(capture, setting_);
    annotations_ = std::move(result.annotations);
    return result.message;
}

void AnalyzerDecoding::refresh(const Capture& capture) {
    if (const std::string message = update(capture); !message.empty()) showDecoderMessage(message);
}

AnalyzerDecoding::Applied AnalyzerDecoding::apply(const Capture& capture, const std::string& text) {
    DecodeResult result = decodeCapture(capture, text);
    // A rejected text leaves the old setting and its annotations in force.
    if (result.status == DecodeStatus::Failed) return {false, result.message};
    setting_ = text;
    decoded_ = capture;
    annotations_ = std::move(result.annotations);
    return {true, result.message};
}

void AnalyzerDecoding::editSetting(const Capture& capture) {
    if (!decodersBuiltIn()) {
        showDecodersNotInstalled();
        return;
    }
    std::string problem;
    clearScreen();
    // The first use starts Python and loads every decoder, which takes a moment.
    if (!decodersLoaded()) {
        printFormatted("LOADING PROTOCOL DECODERS...");
        presentConsole();
    }
    const std::vector<DecoderInfo>* installed = installedDecoders(problem);
    if (installed == nullptr) {
        showDecoderMessage(problem);
        return;
    }
    // Each text the editor submits is tried on the capture, and the answer tells it whether the
    // text was accepted.
    editDecoderLine(*installed, setting_, [&](const std::string& text) {
        const Applied applied = apply(capture, text);
        return DecoderLineAnswer{applied.accepted, applied.message};
    });
}

AnalyzerDecoding& analyzerDecoding() {
    static AnalyzerDecoding decoding;
    return decoding;
}

}  // namespace zap

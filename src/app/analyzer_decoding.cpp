/*
 * Decodes the capture with the applied decoder setting and keeps the result, so the screens can
 * ask for annotations repeatedly without a new decode. Each request goes through update, which
 * compares a key of the capture with the one decoded last and decodes only when they differ. The
 * other way in is apply: it tries a new text first and replaces setting, key and annotations
 * together unless the decode failed. The whole annotations and the view of the chosen rows are
 * kept apart, and the view is rebuilt whenever either the decode or the row choice changes.
 */
#include "app/analyzer_decoding.h"

#include <chrono>

#include "decode/decoder_library.h"
#include "model/analyzer_state.h"
#include "model/decoder_channel_names.h"
#include "model/decoder_history_file.h"
#include "platform/console/console.h"
#include "settings/annotation_row_selection.h"
#include "settings/decoder_line.h"

namespace zap {

namespace {

// Below this many samples a decode is over before a line could tell of it.
constexpr SampleIndex SHOWN_DECODE_SAMPLES = 1 << 18;
constexpr auto PROGRESS_AFTER = std::chrono::milliseconds(300);
constexpr auto PROGRESS_EVERY = std::chrono::milliseconds(100);

}  // namespace

// The setting is not part of the key: setting_ changes only in apply, which stores a new key along
// with it.
AnalyzerDecoding::DecodedKey AnalyzerDecoding::keyOf(const Capture& capture) {
    return DecodedKey{capture.samples().revision(), capture.firstIndex, capture.lastIndex, capture.timeBase.rateHz(),
                      capture.channelCount};
}

DecodeResult AnalyzerDecoding::decode(const Capture& capture, const std::string& setting) {
    const auto start = std::chrono::steady_clock::now();
    auto shownAt = start;
    bool shown = false;
    const bool deep = capture.lastIndex - capture.firstIndex >= SHOWN_DECODE_SAMPLES;
    // Answers true to go on and false to stop. Both the sample count and the 300 ms must be passed
    // before anything is drawn, so a short decode leaves the screen alone and no key ends it.
    const DecodeProgress progress = [&](double done) {
        const auto now = std::chrono::steady_clock::now();
        if (!deep || now - start < PROGRESS_AFTER) return true;
        // Once the line is up, a key stops the decode.
        if (shown && keyReady()) {
            // Takes the key that stopped the decode, so that the screen that follows does not act
            // on it.
            waitForAnyKey();
            return false;
        }
        if (!shown || now - shownAt >= PROGRESS_EVERY) {
            moveCursor(1, screenRows());
            printFormatted("DECODING %3d %% - ANY KEY STOPS", static_cast<int>(done * 100.0));
            presentConsole();
            shown = true;
            shownAt = now;
        }
        return true;
    };
    // Channels named as the capture's channels are called go to the library as numbers.
    std::string problem;
    const std::vector<DecoderInfo>* installed = decodersLoaded() ? installedDecoders(problem) : nullptr;
    const std::string numbered =
        installed != nullptr ? settingWithChannelNumbers(setting, *installed, channelNamesFor(capture, analyzerState().channelNames()))
                             : setting;
    return decodeCapture(capture, numbered, progress);
}

const Annotations& AnalyzerDecoding::annotations(const Capture& capture) {
    update(capture);
    return shown_;
}

void AnalyzerDecoding::takeAnnotations(Annotations decoded) {
    annotations_ = std::move(decoded);
    shown_ = shownAnnotations(annotations_, rowChoice_);
}

void AnalyzerDecoding::chooseRows(const Capture& capture) {
    update(capture);
    // The choice is made on a copy, so leaving without one keeps rowChoice_. annotations_ keeps
    // its rows whole, which lets a later choice bring back a row hidden now.
    AnnotationRowChoices choice = choiceOverRows(rowChoice_, annotations_.rows);
    if (!chooseAnnotationRows(choice)) return;
    rowChoice_ = std::move(choice);
    shown_ = shownAnnotations(annotations_, rowChoice_);
}

std::string AnalyzerDecoding::update(const Capture& capture) {
    if (setting_.empty()) {
        takeAnnotations({});
        return {};
    }
    const DecodedKey key = keyOf(capture);
    if (decoded_ && *decoded_ == key) return {};
    // Kept, even when stopped: the capture is decoded again only once it or the setting changes.
    decoded_ = key;
    DecodeResult result = decode(capture, setting_);
    takeAnnotations(std::move(result.annotations));
    // A stopped decode gives no line, as the user asked for the stop.
    return result.status == DecodeStatus::Stopped ? std::string() : result.message;
}

void AnalyzerDecoding::refresh(const Capture& capture) {
    if (const std::string message = update(capture); !message.empty()) showDecoderMessage(message);
}

AnalyzerDecoding::Applied AnalyzerDecoding::apply(const Capture& capture, const std::string& text) {
    DecodeResult result = decode(capture, text);
    // Only a failure turns the text down, and then the former setting and annotations stay. A
    // decode that was stopped still takes the setting, and its message goes back to the caller.
    if (result.status == DecodeStatus::Failed) return {false, result.message};
    setting_ = text;
    decoded_ = keyOf(capture);
    takeAnnotations(std::move(result.annotations));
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
    if (!historyRead_) {
        history_ = readDecoderHistory();
        historyRead_ = true;
    }
    editDecoderLine(
        *installed, setting_,
        [&](const std::string& text) {
            const Applied applied = apply(capture, text);
            if (applied.accepted && !text.empty()) {
                history_ = withNewestSetting(std::move(history_), text);
                // A history that cannot be kept costs nothing but the next run's Up.
                std::string unwritten;
                writeDecoderHistory(history_, unwritten);
            }
            return DecoderLineAnswer{applied.accepted, applied.message};
        },
        &history_);
}

AnalyzerDecoding& analyzerDecoding() {
    static AnalyzerDecoding decoding;
    return decoding;
}

}  // namespace zap

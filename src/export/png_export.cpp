#include "export/png_export.h"

#include "decode/decoder_library.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "views/annotation_band.h"
#include "views/timing_diagram.h"
#include "views/timing_window.h"

namespace zap {

namespace {

class PngExport : public ExportWriter {
public:
    PngExport(std::optional<int> leftIndex, bool onScreenColours, std::string decoderSetting)
        : leftIndex_(leftIndex), onScreenColours_(onScreenColours), decoderSetting_(std::move(decoderSetting)) {}

    const char* name() const override { return "png"; }

    bool write(const Capture& capture, std::string& out, std::string& error) const override {
        const std::int16_t left = TIMING_PAGING.keepInSamples(leftIndex_ ? *leftIndex_ : TIMING_PAGING.opening(capture.firstIndex));
        const std::int16_t cursor = keepCursorInWindow(TRIGGER_INDEX, left);
        Annotations annotations;
        if (!decoderSetting_.empty()) {
            DecodeResult decoded = decodeCapture(capture, decoderSetting_);
            if (decoded.status != DecodeStatus::Decoded) {
                error = decoded.message;
                return false;
            }
            annotations = std::move(decoded.annotations);
        }
        drawTimingWindow(capture, left);
        drawAnnotationBand(annotations, left);
        drawTimingCursor(capture, left, cursor, true);

        PngOptions options;
        options.invert = !onScreenColours_;
        const std::string png = encodeFramebufferPng(graphicsCanvas().pixels(), options);
        if (png.empty()) {
            error = "the picture could not be encoded";
            return false;
        }
        out += png;
        return true;
    }

private:
    std::optional<int> leftIndex_;
    bool onScreenColours_;
    std::string decoderSetting_;
};

}  // namespace

std::unique_ptr<ExportWriter> makePngExport(std::optional<int> leftIndex, bool onScreenColours,
                                            std::string decoderSetting) {
    return std::make_unique<PngExport>(leftIndex, onScreenColours, std::move(decoderSetting));
}

}  // namespace zap

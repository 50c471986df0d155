/*
 * Renders the timing view of a capture to a PNG without user interaction. The view state starts as
 * the view would open, takes the zoom, left edge and marker from the options, and is then brought
 * back within the samples. The picture is drawn on the shared graphics canvas and encoded from
 * there, so nothing else may draw between those two steps.
 */
#include "export/png_export.h"

#include "decode/decoder_library.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"

namespace zap {

namespace {

class PngExport : public ExportWriter {
public:
    explicit PngExport(const WriterOptions& options) : options_(options) {}

    const char* name() const override { return "png"; }

    bool write(const Capture& capture, std::string& out, std::string& error) const override {
        TimingViewState state = openingViewState(capture, TRACE_COLUMNS);
        if (options_.zoom) {
            // As the view opens at that level: around the trigger, or at the capture's start.
            state.zoom = *options_.zoom;
            // The paging is worked out from state, so the zoom has to be set first.
            state.leftIndex = timingPagingOf(state, TRACE_COLUMNS).opening(capture.firstIndex);
        }
        if (options_.leftIndex) state.leftIndex = static_cast<std::int16_t>(*options_.leftIndex);
        // Applied to the opening position and to a left index from the options alike.
        state.leftIndex = timingPagingOf(state, TRACE_COLUMNS).keepInSamples(state.leftIndex);
        state.cursorIndex = TRIGGER_INDEX;
        if (options_.marker) state.marker = static_cast<std::int16_t>(*options_.marker);
        keepViewInSamples(state, TRACE_COLUMNS);
        Annotations annotations;
        if (!options_.decoderSetting.empty()) {
            // Decoding comes before drawing, so a failure leaves both the canvas and out
            // untouched.
            DecodeResult decoded = decodeCapture(capture, options_.decoderSetting);
            if (decoded.status != DecodeStatus::Decoded) {
                error = decoded.message;
                return false;
            }
            annotations = std::move(decoded.annotations);
        }
        drawTimingPicture(capture, state, &annotations);

        PngOptions png;
        // The option is passed on negated: without it, the encoder is asked to invert.
        png.invert = !options_.invert;
        const std::string encoded = encodeFramebufferPng(graphicsCanvas().pixels(), png);
        if (encoded.empty()) {
            error = "the picture could not be encoded";
            return false;
        }
        out += encoded;
        return true;
    }

private:
    WriterOptions options_;
};

}  // namespace

std::unique_ptr<ExportWriter> makePngExport(const WriterOptions& options) { return std::make_unique<PngExport>(options); }

}  // namespace zap

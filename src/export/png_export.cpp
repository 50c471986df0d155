/*
 * Draws the timing view of a capture and encodes the pixels as a PNG. The view state is built up
 * in steps, opening state, zoom, left index, cursor and marker, where later steps depend on
 * earlier ones. The picture passes from drawing to encoding through graphicsCanvas(), so nothing
 * else may draw there in between.
 */
#include "export/png_export.h"

#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"

namespace zap {

namespace {

// Keeps its own copy of the options, but the annotations in them are a pointer and must outlive
// the writer.
class PngExport : public ExportWriter {
public:
    explicit PngExport(const WriterOptions& options) : options_(options) {}

    const char* name() const override { return "png"; }

    bool writeTo(const Capture& capture, ExportSink& out, std::string& error) const override {
        const SampleIndex count = capture.sampleCount();
        if (const std::string problem = writerIndexProblem(options_, count); !problem.empty()) {
            error = problem;
            return false;
        }
        TimingViewState state = openingViewState(capture, TRACE_COLUMNS);
        if (options_.zoom) {
            // As the view opens at that level: around the trigger, or at the capture's start.
            state.zoom = keepZoomInRange(*options_.zoom, coarsestZoomOf(capture, TRACE_COLUMNS));
            // Paging is worked out from state, so the zoom has to be set before this.
            state.leftIndex = timingPagingOf(state, TRACE_COLUMNS, count).opening(capture.firstIndex, capture.clockOrigin);
        }
        // A given index replaces either opening position, then goes through the same clamping.
        if (options_.leftIndex) state.leftIndex = *options_.leftIndex;
        state.leftIndex = timingPagingOf(state, TRACE_COLUMNS, count).keepInSamples(state.leftIndex);
        state.cursorIndex = capture.clockOrigin;
        if (options_.marker) state.marker = *options_.marker;
        keepViewInSamples(state, TRACE_COLUMNS, count);
        const Annotations none;
        // Without a decoder setting, missing annotations are no error: the empty set is drawn.
        if (!options_.decoderSetting.empty() && options_.annotations == nullptr) {
            error = options_.decodeProblem.empty() ? "nothing decoded" : options_.decodeProblem;
            return false;
        }
        drawTimingPicture(capture, state, options_.annotations != nullptr ? options_.annotations : &none);

        PngOptions png;
        // Flipped, since the view draws white on black and the export is dark on white unless
        // invert is asked for.
        png.invert = !options_.invert;
        const std::string encoded = encodeFramebufferPng(graphicsCanvas().pixels(), png);
        if (encoded.empty()) {
            error = "the picture could not be encoded";
            return false;
        }
        if (!out.append(encoded)) {
            error.clear();
            return false;
        }
        return true;
    }

private:
    WriterOptions options_;
};

}  // namespace

std::unique_ptr<ExportWriter> makePngExport(const WriterOptions& options) { return std::make_unique<PngExport>(options); }

}  // namespace zap

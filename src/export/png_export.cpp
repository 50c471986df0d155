#include "export/png_export.h"

#include "model/analyzer_state.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "views/timing_diagram.h"
#include "views/timing_window.h"

namespace zap {

namespace {

class PngExport : public ExportWriter {
public:
    PngExport(std::optional<int> leftIndex, bool onScreenColours) : leftIndex_(leftIndex), onScreenColours_(onScreenColours) {}

    const char* name() const override { return "png"; }

    // The view draws from the analyzer state, so the capture is put there
    // first: the export runs in a process of its own.
    bool write(const ExportCapture& capture, std::string& out, std::string& error) const override {
        AnalyzerState& s = analyzerState();
        storeDataFileContents(capture.contents, s);
        s.channelCount = CHANNEL_COUNT;
        s.samplePeriod = capture.samplePeriod;

        const std::int16_t left = keepWindowInSamples(leftIndex_ ? *leftIndex_ : timingOpeningLeft(s.firstIndex));
        const std::int16_t cursor = keepCursorInWindow(TRIGGER_INDEX, left);
        drawTimingWindow(left);
        drawTimingCursor(left, cursor, true);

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
};

}  // namespace

std::unique_ptr<ExportWriter> makePngExport(std::optional<int> leftIndex, bool onScreenColours) {
    return std::make_unique<PngExport>(leftIndex, onScreenColours);
}

}  // namespace zap

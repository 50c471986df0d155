/*
 * Runs the waveform view from the opening of graphics to its end, after registering the graphics
 * driver, which has to come first. A failure of either step shows an error and returns.
 */
#include "views/timing_diagram.h"

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/timing_view.h"

namespace zap {

void showTimingDiagram(const Capture& capture) { showTimingDiagram(capture, defaultChannelNames(capture.channelCount)); }

void showTimingDiagram(const Capture& capture, const ChannelNames& names, ProtocolDecoding* decoding) {
    if (const int registered = registerbgidriver(&CGA_DRIVER_IMAGE); registered < 0) {
        showTimingGraphicsError(registered);
        return;
    }
    if (const int code = openTimingGraphics(); code != 0) {
        showTimingGraphicsError(code);
        return;
    }
    TimingView view(capture, names, decoding);
    view.open();
    try {
        // handleKey returns false only after it has closed graphics itself, so the normal way out
        // needs no closegraph here.
        while (view.handleKey(readKeyOrMouse())) {
        }
    } catch (...) {
        // The terminal must get its text screen back on every way out.
        closegraph();
        throw;
    }
}

}  // namespace zap

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/capture.h"
#include "model/channel_names.h"
#include "platform/console/key_bindings.h"
#include "platform/console/key_words.h"
#include "views/protocol_decoding.h"
#include "views/timing_view_state.h"

namespace zap {

// The timing view on open graphics, key by key, so that a screen around it
// (the F6 loop, repeat mode) can feed it keys and new captures.
class TimingView {
public:
    TimingView(const Capture& capture, const ChannelNames& names, ProtocolDecoding* decoding);
    ~TimingView();
    TimingView(const TimingView&) = delete;
    TimingView& operator=(const TimingView&) = delete;

    // Draws the opening window, in the picture W chose last.
    void open();
    // False when the view has ended (Esc, or graphics that would not open
    // again after a text screen); graphics is closed then.
    bool handleKey(KeyWord key);
    // Shows another capture, which must outlive its showing: the zoom,
    // the selected channel, and the window, cursor and marker at the same
    // places from its trigger.
    void showCapture(const Capture& capture);
    // A line of the view's owner on the picture: under the readout in the
    // fixed one, on the title's row in the wide one. Empty: none.
    void setOwnerLine(const std::string& text);
    const TimingViewState& state() const;
    // What ? lists for the view's keys and the mouse.
    std::vector<HelpLine> helpLines() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Opens the graphics the view draws on; the error code when it cannot.
int openTimingGraphics();
// On the text screen: the graphics error and a key to wait for.
void showTimingGraphicsError(int code);

}  // namespace zap

#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "model/channel_names.h"
#include "views/paging.h"
#include "views/timing_window.h"

namespace zap {

// Up and Down do nothing.
inline constexpr std::array<ViewKey, 7> TIMING_KEYS{{
    {scanCodeOf(KEY_HOME), ViewMove::Home},
    {scanCodeOf(KEY_PGUP), ViewMove::PageUp},
    {scanCodeOf(KEY_LEFT), ViewMove::CursorLeft},
    {scanCodeOf(KEY_KEYPAD5), ViewMove::Centre},
    {scanCodeOf(KEY_RIGHT), ViewMove::CursorRight},
    {scanCodeOf(KEY_END), ViewMove::End},
    {scanCodeOf(KEY_PGDN), ViewMove::PageDown},
}};

// The waveform view: opens graphics, runs until Esc, closes graphics.
void showTimingDiagram(const Capture& capture);
// With the channels' names for the wide picture (W switches to it and back).
void showTimingDiagram(const Capture& capture, const ChannelNames& names);
// Which picture the view opens with until W changes it; for tests.
void chooseWideTimingPicture(bool wide);

}  // namespace zap

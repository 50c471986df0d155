#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "views/paging.h"
#include "views/protocol_decoding.h"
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

// The waveform view: opens graphics, runs until Esc, closes graphics. With
// decoding, the annotations stand under the traces; D opens the decoder
// line, A searches the annotations, > and < step through the top row's.
void showTimingDiagram(const Capture& capture, ProtocolDecoding* decoding = nullptr);

}  // namespace zap

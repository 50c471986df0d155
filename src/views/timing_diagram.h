#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "views/protocol_decoding.h"

namespace zap {

enum class TimingMove { Home, PageUp, CursorLeft, Centre, CursorRight, End, PageDown };

struct TimingKey {
    std::uint8_t scanCode;
    TimingMove move;
};

// Matched on the scan code alone; Up and Down do nothing.
inline constexpr std::array<TimingKey, 7> TIMING_KEYS{{
    {0x47, TimingMove::Home},
    {0x49, TimingMove::PageUp},
    {0x4B, TimingMove::CursorLeft},
    {0x4C, TimingMove::Centre},
    {0x4D, TimingMove::CursorRight},
    {0x4F, TimingMove::End},
    {0x51, TimingMove::PageDown},
}};

// The window of a newly opened view (and of the keypad centre key).
std::int16_t timingOpeningLeft(int firstIndex);
// The window after a window-moving key; the cursor keys leave it alone.
std::int16_t timingLeftAfterMove(TimingMove move, int leftIndex, int firstIndex, int lastIndex);
// The window that puts a search result at position 155, within the bounds.
std::int16_t timingLeftForResult(int result, int firstIndex, int lastIndex);

// The waveform view: opens graphics, runs until Esc, closes graphics. With
// decoding, the annotations stand under the traces; D opens the decoder
// line, A searches the annotations, > and < step through the top row's.
void showTimingDiagram(const Capture& capture, ProtocolDecoding* decoding = nullptr);

}  // namespace zap

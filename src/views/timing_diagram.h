#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "model/channel_names.h"
#include "views/paging.h"
#include "views/protocol_decoding.h"
#include "views/timing_window.h"
#include "views/view_action_keys.h"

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

// The measuring keys, on characters the paging keys leave free. The digits
// are the main keyboard's alone: the keypad's keep their paging actions.
// Digits select channels 0-9 and Tab steps through every channel.
inline constexpr std::array<ActionKey, 21> TIMING_ACTION_KEYS{{
    {KeyMatch::Character, '-', ViewAction::ZoomOut},
    {KeyMatch::Character, '+', ViewAction::ZoomIn},
    {KeyMatch::Character, '=', ViewAction::ZoomIn},
    {KeyMatch::Letter, 'M', ViewAction::SetMarker},
    {KeyMatch::Word, KEY_BACKSPACE, ViewAction::ClearMarker},
    {KeyMatch::ScanCode, KEY_DELETE, ViewAction::ClearMarker},
    {KeyMatch::MainKeyboard, '0', ViewAction::SelectChannel0},
    {KeyMatch::MainKeyboard, '1', ViewAction::SelectChannel1},
    {KeyMatch::MainKeyboard, '2', ViewAction::SelectChannel2},
    {KeyMatch::MainKeyboard, '3', ViewAction::SelectChannel3},
    {KeyMatch::MainKeyboard, '4', ViewAction::SelectChannel4},
    {KeyMatch::MainKeyboard, '5', ViewAction::SelectChannel5},
    {KeyMatch::MainKeyboard, '6', ViewAction::SelectChannel6},
    {KeyMatch::MainKeyboard, '7', ViewAction::SelectChannel7},
    {KeyMatch::MainKeyboard, '8', ViewAction::SelectChannel8},
    {KeyMatch::MainKeyboard, '9', ViewAction::SelectChannel9},
    {KeyMatch::Word, KEY_TAB, ViewAction::NextChannel},
    {KeyMatch::Character, '[', ViewAction::PreviousChange},
    {KeyMatch::Character, ']', ViewAction::NextChange},
    {KeyMatch::Letter, 'N', ViewAction::FindNext},
    {KeyMatch::Letter, 'G', ViewAction::GoTo},
}};

// The waveform view: opens graphics, runs until Esc, closes graphics.
void showTimingDiagram(const Capture& capture);
// With the channels' names for the wide picture (W switches to it and back).
// With decoding, the fixed picture shows the annotations under the traces;
// D opens the decoder line, A searches the annotations, > and < step
// through the top row's.
void showTimingDiagram(const Capture& capture, const ChannelNames& names, ProtocolDecoding* decoding = nullptr);
// Which picture the view opens with until W changes it; for tests.
void chooseWideTimingPicture(bool wide);

}  // namespace zap

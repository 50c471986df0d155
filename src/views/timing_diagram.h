#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "model/channel_names.h"
#include "views/paging.h"
#include "views/protocol_decoding.h"
#include "views/timing_window.h"
#include "platform/console/mouse_bindings.h"
#include "views/view_action_keys.h"

namespace zap {

// Up and Down do nothing.
inline constexpr std::array<ViewKey, 7> TIMING_KEYS{{
    {KeyMatch::ScanCode, KEY_LEFT, ViewMove::CursorLeft, "cursor one sample (one column) left"},
    {KeyMatch::ScanCode, KEY_RIGHT, ViewMove::CursorRight, "cursor one sample (one column) right"},
    {KeyMatch::ScanCode, KEY_HOME, ViewMove::Home, "the first captured sample"},
    {KeyMatch::ScanCode, KEY_END, ViewMove::End, "the last window"},
    {KeyMatch::ScanCode, KEY_PGUP, ViewMove::PageUp, "half a window back"},
    {KeyMatch::ScanCode, KEY_PGDN, ViewMove::PageDown, "half a window on"},
    {KeyMatch::ScanCode, KEY_KEYPAD5, ViewMove::Centre, "back around the trigger"},
}};

// The view's other keys, looked at before the paging keys, on characters
// the paging keys leave free. The digits are the main keyboard's alone:
// the keypad's keep their paging actions. Digits select channels 0-9 and
// Tab steps through every channel.
inline constexpr std::array<ActionKey, 30> TIMING_ACTION_KEYS{{
    {KeyMatch::Character, characterOf(KEY_ESC), ViewAction::Leave, "back to the main menu"},
    {KeyMatch::Letter, 'S', ViewAction::Search, "search for a 0/1/X pattern (F/R: forward, reverse)"},
    {KeyMatch::Letter, 'N', ViewAction::FindNext, "the last search's next occurrence"},
    {KeyMatch::Letter, 'G', ViewAction::GoTo, "go to a sample, clock or time"},
    {KeyMatch::Character, '-', ViewAction::ZoomOut, "zoom out (to the whole capture)"},
    {KeyMatch::Character, '+', ViewAction::ZoomIn, "zoom in (to 8 pixels a sample)"},
    {KeyMatch::Character, '=', ViewAction::ZoomIn, "zoom in (to 8 pixels a sample)"},
    {KeyMatch::Letter, 'M', ViewAction::SetMarker, "marker on the cursor's sample: distance, 1/time"},
    {KeyMatch::Word, KEY_BACKSPACE, ViewAction::ClearMarker, "remove the marker"},
    {KeyMatch::ScanCode, KEY_DELETE, ViewAction::ClearMarker, "remove the marker"},
    {KeyMatch::MainKeyboard, '0', ViewAction::SelectChannel0, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '1', ViewAction::SelectChannel1, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '2', ViewAction::SelectChannel2, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '3', ViewAction::SelectChannel3, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '4', ViewAction::SelectChannel4, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '5', ViewAction::SelectChannel5, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '6', ViewAction::SelectChannel6, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '7', ViewAction::SelectChannel7, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '8', ViewAction::SelectChannel8, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::MainKeyboard, '9', ViewAction::SelectChannel9, "select a channel: its pulse measured (again: none)"},
    {KeyMatch::Word, KEY_TAB, ViewAction::NextChannel, "the next channel (after the last: none)"},
    {KeyMatch::Character, '[', ViewAction::PreviousChange, "the selected channel's previous change"},
    {KeyMatch::Character, ']', ViewAction::NextChange, "the selected channel's next change"},
    {KeyMatch::Letter, 'W', ViewAction::WidePicture, "the wide picture and back"},
    {KeyMatch::Letter, 'D', ViewAction::Decoders, "protocol decoders"},
    {KeyMatch::Letter, 'A', ViewAction::SearchAnnotations, "search the annotations for a text"},
    {KeyMatch::Character, '>', ViewAction::NextAnnotation, "the top annotation row's next annotation"},
    {KeyMatch::Character, '<', ViewAction::PreviousAnnotation, "the top annotation row's previous one"},
    {KeyMatch::Letter, 'R', ViewAction::ChooseAnnotationRows, "which annotation rows show, in which order"},
    {KeyMatch::Character, '?', ViewAction::Help, "these keys"},
}};

// What the mouse does where the terminal reports it.
inline constexpr std::array<MouseBinding<PointerAction>, 4> TIMING_MOUSE{{
    {MouseGesture::Click, PointerAction::PlaceCursor, "the cursor to the sample under the pointer"},
    {MouseGesture::MarkerDrag, PointerAction::PlaceMarker, "the marker to the sample under the pointer"},
    {MouseGesture::WheelUp, PointerAction::ZoomIn, "zoom in around the pointer"},
    {MouseGesture::WheelDown, PointerAction::ZoomOut, "zoom out around the pointer"},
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

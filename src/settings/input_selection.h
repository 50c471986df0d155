#pragma once

#include <array>

#include "model/capture_settings.h"
#include "model/input_choice.h"
#include "platform/console/key_bindings.h"

namespace zap {

enum class InputListKey { Up, Down, Number, Take, Leave, Help };
inline constexpr std::array<KeyBinding<InputListKey>, 14> INPUT_LIST_KEYS{{
    {KeyMatch::Word, KEY_UP, InputListKey::Up, "the input above"},
    {KeyMatch::Word, KEY_DOWN, InputListKey::Down, "the input below"},
    {KeyMatch::Character, '1', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '2', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '3', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '4', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '5', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '6', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '7', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '8', InputListKey::Number, "the input of that number"},
    {KeyMatch::Character, '9', InputListKey::Number, "the input of that number"},
    {KeyMatch::Word, KEY_ENTER, InputListKey::Take, "take it (a device: its settings first)"},
    {KeyMatch::Word, KEY_ESC, InputListKey::Leave, "leave the input as it was"},
    {KeyMatch::Character, '?', InputListKey::Help, "these keys"},
}};

// The device settings' keys; the printable characters that are none of
// these are typed into the field.
enum class InputFieldKey { PreviousField, NextField, RateDown, RateUp, Erase, Take, Leave, Help };
inline constexpr std::array<KeyBinding<InputFieldKey>, 9> INPUT_FIELD_KEYS{{
    {KeyMatch::Word, KEY_UP, InputFieldKey::PreviousField, "the field above"},
    {KeyMatch::Word, KEY_DOWN, InputFieldKey::NextField, "the field below"},
    {KeyMatch::Word, KEY_TAB, InputFieldKey::NextField, "the field below"},
    {KeyMatch::Word, KEY_LEFT, InputFieldKey::RateDown, "rate: the device's next lower rate"},
    {KeyMatch::Word, KEY_RIGHT, InputFieldKey::RateUp, "rate: the device's next higher rate"},
    {KeyMatch::Word, KEY_BACKSPACE, InputFieldKey::Erase, "take the field's last character back"},
    {KeyMatch::Word, KEY_ENTER, InputFieldKey::Take, "take the settings when each is valid"},
    {KeyMatch::Word, KEY_ESC, InputFieldKey::Leave, "leave the settings as they were"},
    {KeyMatch::Character, '?', InputFieldKey::Help, "these keys (no field takes a ?)"},
}};

// I: lists every input found (the ports and their state, the simulator,
// the devices a libsigrok scan finds, with a progress line while it
// scans) and takes the one chosen; for an input that streams, its
// settings screen first. The choice is remembered in the input state
// file. Returns whether the choice changed; Esc leaves it as it was.
bool selectInput(InputChoice& choice, CaptureSettings& settings);

// The settings screen of an input that streams: rate (Left and Right step
// through the device's own list), depth in samples or as a time,
// pre-trigger share, channel names. Enter takes them when each is valid,
// Esc leaves choice as it was. Returns whether they were taken.
bool editStreamSettings(InputChoice& choice);

// The trigger words made ready for an input of this many channels: the
// port keeps its eight places and edges on its five channels only; a
// device's channels above the port's eight start as X.
void fitTriggerToInput(CaptureSettings& settings, bool streams, int channelCount);

}  // namespace zap

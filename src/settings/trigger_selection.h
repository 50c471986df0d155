#pragma once

#include <array>

#include "model/capture_settings.h"
#include "settings/bit_editor.h"

namespace zap {

// The trigger screen's keys, the character tests before the arrows' scan
// codes: a key whose character is none of these but whose scan code is an
// arrow's (the keypad's 4 and 6 with Num Lock) moves like that arrow.
inline constexpr std::array<KeyBinding<BitKey>, 11> TRIGGER_KEYS{{
    {KeyMatch::Character, characterOf(KEY_ENTER), BitKey::Done, "back to the main menu with this trigger"},
    {KeyMatch::Character, '0', BitKey::Zero, "the bit under the cursor: low"},
    {KeyMatch::Character, '1', BitKey::One, "the bit under the cursor: high"},
    {KeyMatch::Letter, 'X', BitKey::DontCare, "the bit under the cursor: either (don't care)"},
    {KeyMatch::Letter, 'R', BitKey::Rising, "a rising edge (channels 0..4; a device's every channel)"},
    {KeyMatch::Letter, 'F', BitKey::Falling, "a falling edge (channels 0..4; a device's every channel)"},
    {KeyMatch::Letter, 'P', BitKey::PulseWidth, "a pulse-width trigger on the channel under the cursor"},
    {KeyMatch::Character, '%', BitKey::PretriggerShare, "the share of the capture before the trigger"},
    {KeyMatch::ScanCode, KEY_LEFT, BitKey::Left, "the bit to the left"},
    {KeyMatch::ScanCode, KEY_RIGHT, BitKey::Right, "the bit to the right"},
    {KeyMatch::Character, '?', BitKey::Help, "these keys"},
}};

// F1: edits the low bytes of the trigger pattern and don't-care words bit by bit.
// P on a channel's place asks for a pulse-width trigger on that channel,
// and % (with a share to edit) for the pre-trigger share; a pulse or a
// share other than the default shows under the pattern.
void editTrigger(CaptureSettings& settings, int* pretriggerPercent = nullptr);
// The same for an input of channelCount channels (1..16): one place a
// channel, R and F on each.
void editChannelTrigger(CaptureSettings& settings, int channelCount, int* pretriggerPercent = nullptr);

}  // namespace zap

#pragma once

#include "model/capture.h"
#include "model/capture_settings.h"
#include <array>

#include "model/channel_names.h"
#include "platform/console/key_bindings.h"

namespace zap {

// The whole key word is compared; only one key is read, and any but ?
// that is not listed goes back to the menu.
enum class FileMenuKey { Save, Load, Cancel, Help };
inline constexpr std::array<KeyBinding<FileMenuKey>, 5> FILE_MENU_KEYS{{
    {KeyMatch::Word, KEY_F1, FileMenuKey::Save, "save the capture under a name (NAME.sr: a sigrok session)"},
    {KeyMatch::Word, KEY_F2, FileMenuKey::Load, "load a capture: a data file, .sr, VCD, CSV, ... (NAME:OPTION=VALUE)"},
    {KeyMatch::Word, KEY_F10, FileMenuKey::Cancel, "back to the main menu"},
    {KeyMatch::Character, '?', FileMenuKey::Help, "these keys"},
    {KeyMatch::Any, 0, FileMenuKey::Cancel, "back to the main menu"},
}};

// F7: save the capture with its settings under a name (a data file, or a
// sigrok session file for a name ending in .sr), or load one of any format
// the capture formats read. Names for a session file come from the
// capture, else these.
void fileMenu(CaptureSettings& settings, Capture& capture, const ChannelNames& names = {});

}  // namespace zap

#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/decoder_setting.h"
#include "platform/console/key_bindings.h"

namespace zap {

inline constexpr const char* DECODERS_NOT_INSTALLED_TEXT = "PROTOCOL DECODERS NOT INSTALLED - SEE README - PRESS ANY KEY";
inline constexpr int DECODER_LIST_ROWS = 18;
inline constexpr int DECODER_LIST_COLUMNS = 2;
// On a screen of 25 rows; on one of 24 the rows from the current setting
// down are one higher and the list one row shorter.
inline constexpr int DECODER_LINE_ROW = 22;
inline constexpr int DECODER_MESSAGE_ROW = 23;
inline constexpr const char* DECODER_LINE_PROMPT = "decoders: ";

// What the screen's owner says to a setting typed on the line.
struct DecoderLineAnswer {
    bool accepted = false;
    std::string message;  // shown before leaving when accepted, in place of the line's when not
};

// The screen's own keys; the line editor's come before them.
enum class DecoderScreenKey { PreviousPage, NextPage, Details };
inline constexpr std::array<KeyBinding<DecoderScreenKey>, 3> DECODER_SCREEN_KEYS{{
    {KeyMatch::ScanCode, KEY_PGUP, DecoderScreenKey::PreviousPage, "the decoders' page before"},
    {KeyMatch::ScanCode, KEY_PGDN, DecoderScreenKey::NextPage, "the decoders' next page"},
    {KeyMatch::Word, KEY_TAB, DecoderScreenKey::Details,
     "the channels and options of the decoder at the cursor (again: the list)"},
}};

// The decoder line: the installed decoders that take logic lines (PgUp/PgDn
// page them), or with Tab the channels and options of the decoder whose id
// the line's cursor is in, the current setting, and the line, opened with
// the current setting to edit in place; Up and Down step through history
// (oldest first). Enter hands the line to apply (an empty line removes
// every decoder); the screen ends when apply accepts it, or on Esc, which
// keeps the current setting.
void editDecoderLine(const std::vector<DecoderInfo>& installed, const std::string& current,
                     const std::function<DecoderLineAnswer(const std::string&)>& apply,
                     const std::vector<std::string>* history = nullptr);

// The id of the decoder the cursor at `cursor` of a setting's text is in
// ("uart:rx=3,sp|i" names spi); empty where it is in none.
std::string decoderIdAt(const std::string& text, std::size_t cursor);

// In place of the decoder line when the program was built without the
// decoder library.
void showDecodersNotInstalled();

// One line on a cleared screen and a key, for what decoding has to say away
// from the decoder line.
void showDecoderMessage(const std::string& message);

}  // namespace zap

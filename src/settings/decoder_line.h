#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/decoder_setting.h"

namespace zap {

inline constexpr const char* DECODERS_NOT_INSTALLED_TEXT = "PROTOCOL DECODERS NOT INSTALLED - SEE README - PRESS ANY KEY";
inline constexpr int DECODER_LIST_ROWS = 18;
inline constexpr int DECODER_LIST_COLUMNS = 2;
inline constexpr int DECODER_LINE_ROW = 22;
inline constexpr int DECODER_MESSAGE_ROW = 23;
inline constexpr const char* DECODER_LINE_PROMPT = "decoders: ";

// What the screen's owner says to a setting typed on the line.
struct DecoderLineAnswer {
    bool accepted = false;
    std::string message;  // shown before leaving when accepted, in place of the line's when not
};

// The decoder line: the installed decoders that take logic lines (PgUp/PgDn
// page them), the current setting and a line to type a new one. Enter hands
// the line to apply (an empty line removes every decoder); the screen ends
// when apply accepts it, or on Esc, which keeps the current setting.
void editDecoderLine(const std::vector<DecoderInfo>& installed, const std::string& current,
                     const std::function<DecoderLineAnswer(const std::string&)>& apply);

// In place of the decoder line when the program was built without the
// decoder library.
void showDecodersNotInstalled();

// One line on a cleared screen and a key, for what decoding has to say away
// from the decoder line.
void showDecoderMessage(const std::string& message);

}  // namespace zap

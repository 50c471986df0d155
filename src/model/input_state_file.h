#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/input_choice.h"

namespace zap {

// The input chosen on the input screen, kept across runs in a file of its
// own (the configuration file's lines are the port's and stay as they
// are): $XDG_STATE_HOME/zapla/input, else ~/.local/state/zapla/input.
// Lines of KEY=VALUE, '#' a comment:
//   input=sigrok:demo:pattern=graycode   what --input takes
//   description=Demo device               for the menu's input line
//   rate=1000000                          Hz
//   depth=1000000 | depth=100ms           samples, or a time (us, ms, s)
//   pretrigger=50                         percent of the depth
//   channels=D0,D1,...                    the input's own channel names
//   rates=20000,25000,...                 the rates it offers, in Hz
//   names=CLK,DATA,...                    the user's names, if any
// Unknown keys are skipped and a value that does not parse keeps its default.

// Where the file is, or empty when neither variable names a home for it.
std::string inputStateFilePath();

std::string formatInputState(const InputChoice& choice);
// Nothing when the text names no input.
std::optional<InputChoice> parseInputState(std::string_view text);

// The file's choice, or nothing when there is none to be read.
std::optional<InputChoice> readInputState();
// Writes it whole, making its folder; false with the reason.
bool writeInputState(const InputChoice& choice, std::string& problem);

// A depth as the input screen and the command line take it: a count with
// an optional k or M ("200000", "1M"), or a time with its unit ("100ms",
// "2s", "500us"). False when the text is neither.
bool parseDepthText(std::string_view text, std::int64_t& samples, std::int64_t& microseconds);
std::string depthText(std::int64_t samples, std::int64_t microseconds);

// A rate as "1m", "24MHz", "500k", "200000"; 0 when the text is none.
std::uint64_t parseRateText(std::string_view text);
// "1 MHz", "12.5 kHz", "200 Hz".
std::string rateText(std::uint64_t hertz);

}  // namespace zap

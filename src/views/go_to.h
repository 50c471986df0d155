#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/capture.h"

namespace zap {

// Where G goes: a sample index (12345), a clock number with its sign as the
// listing's CLOCK column shows it (-120, +4000), a time from clock 0 with
// its unit (-1.5ms, 250us, 2s, 40ns), or T for the trigger. Nothing, with
// the reason in problem, for a text that is none of these or a place
// outside the capture's samples.
std::optional<SampleIndex> parseGoTo(const Capture& capture, std::string_view text, std::string& problem);

// The G screen: type a place, Enter goes there. Returns the sample, or
// nothing on Esc and after saying why a place was refused. Leaves its text
// on the screen.
std::optional<SampleIndex> askGoTo(const Capture& capture);

}  // namespace zap

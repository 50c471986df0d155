#pragma once

#include "model/input_choice.h"

namespace zap {

// F3 for an input that streams: the device's own rates, one a line, Up and
// Down (PgUp, PgDn) to choose, Enter takes, Esc leaves the rate as it was.
// Returns whether it changed. A choice without a list says how to set a
// rate instead.
bool selectStreamRate(InputChoice& choice);

}  // namespace zap

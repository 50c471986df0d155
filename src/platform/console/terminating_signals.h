#pragma once

#include <vector>

namespace zap {

// Every signal whose default action ends the process (with or without a
// core), the real-time signals included; KILL alone is missing, as no
// handler can see it. The terminal is restored on each of them before the
// process ends with the signal's own status.
//
// XFSZ is on the list for programs that leave it alone; the programs that
// write files ignore it instead (treatFileSizeLimitAsWriteError), and a
// signal ignored when the handlers go in stays ignored.
const std::vector<int>& terminatingSignals();

}  // namespace zap

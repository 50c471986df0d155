#pragma once

namespace zap {

// The timer handler of a capture (vector 08h) and of the calibration's
// measurement (vector 67h): one port read, at most one store into the ring
// and its late mark, the trigger test or the countdown, and the end of
// interrupt.
void samplingHandler();

}  // namespace zap

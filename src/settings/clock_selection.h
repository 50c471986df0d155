#pragma once

#include "model/capture.h"

namespace zap {

// F3: chooses one of the five sampling clocks with F1..F5.
void selectClock(Capture& capture);

}  // namespace zap

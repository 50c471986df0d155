#pragma once

#include "model/capture.h"
#include "model/capture_settings.h"

namespace zap {

// F3: chooses one of the five sampling clocks with F1..F5. A capture the
// timer made takes the new clock's period, so its times follow the choice.
void selectClock(CaptureSettings& settings, Capture& capture);

}  // namespace zap

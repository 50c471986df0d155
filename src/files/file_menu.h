#pragma once

#include "model/capture.h"
#include "model/capture_settings.h"

namespace zap {

// F7: save the capture with its settings to a named data file, or load one.
void fileMenu(CaptureSettings& settings, Capture& capture);

}  // namespace zap

#pragma once

#include "model/capture_settings.h"

namespace zap {

// F1: edits the low bytes of the trigger pattern and don't-care words bit by bit.
void editTrigger(CaptureSettings& settings);

}  // namespace zap

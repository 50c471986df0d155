#pragma once

#include "model/capture_settings.h"

namespace zap {

// The most samples F2 takes: what the data file's 16-bit field holds.
inline constexpr int LONGEST_TRIGGER_HOLD = 32767;

// F2 on the main menu: asks below the menu how many samples in a row the
// trigger's conditions must hold before it fires. Enter with nothing typed
// or Esc keeps the figure.
void editTriggerHold(CaptureSettings& settings);

}  // namespace zap

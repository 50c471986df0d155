#pragma once

#include "model/capture_settings.h"

namespace zap {

// F1: edits the low bytes of the trigger pattern and don't-care words bit by bit.
void editTrigger(CaptureSettings& settings);
// The same for an input of channelCount channels (1..16): one place a
// channel, R and F on each.
void editChannelTrigger(CaptureSettings& settings, int channelCount);

}  // namespace zap

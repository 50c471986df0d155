#pragma once

#include "model/capture.h"
#include "model/capture_settings.h"
#include "model/channel_names.h"

namespace zap {

// F7: save the capture with its settings under a name (a data file, or a
// sigrok session file for a name ending in .sr), or load one of any format
// the capture formats read. Names for a session file come from the
// capture, else these.
void fileMenu(CaptureSettings& settings, Capture& capture, const ChannelNames& names = {});

}  // namespace zap

#pragma once

#include "files/capture_formats.h"

namespace zap {

// sigrok's session file (.sr): a zip of the samples and their rate,
// channel names and unit size, which the field's tools read and write.
bool claimsSigrokSession(const FileRequest& request);
LoadedCapture readSigrokSessionFile(const FileRequest& request);
SaveOutcome writeSigrokSessionFile(const std::string& path, const CaptureSettings& settings, const Capture& capture,
                                   const ChannelNames& names);

}  // namespace zap

#pragma once

#include "files/capture_formats.h"

namespace zap {

// Every file one of libsigrok's input modules reads (VCD, CSV, binary, ...):
// the module named by format=, else the one that knows the file by its
// first bytes or its extension; options as NAME=VALUE after the name.
bool claimsSigrokInput(const FileRequest& request);
LoadedCapture readSigrokInputFile(const FileRequest& request);

}  // namespace zap

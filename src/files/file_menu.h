#pragma once

#include "model/capture.h"

namespace zap {

// F7: save the capture with its settings to a named data file, or load one.
void fileMenu(Capture& capture);

}  // namespace zap

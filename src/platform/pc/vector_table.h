#pragma once

#include "platform/pc/pc.h"

namespace zap {

// The handler now on a vector, for the interrupt controller's dispatch.
// Vectors outside 0..255 have none.
InterruptHandler vectorHandler(int vector);

}  // namespace zap

#pragma once

namespace zap {

// F7: save the capture with its settings to a named data file, or load one.
void fileMenu();

}  // namespace zap

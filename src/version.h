#pragma once

namespace zap {

// The project version of the build; defined in a source the build
// generates, so that a new version recompiles one file.
const char* programVersion();

}  // namespace zap

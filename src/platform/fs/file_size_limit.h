#pragma once

namespace zap {

// A write past the file-size limit (ulimit -f) fails with EFBIG, to be
// reported like any other write error, instead of the process being killed
// by SIGXFSZ with its work lost. For programs that write files; once, at start.
void treatFileSizeLimitAsWriteError();

}  // namespace zap

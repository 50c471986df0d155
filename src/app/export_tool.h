#pragma once

namespace zap {

// zapla-export: reads a data file and writes it in the formats asked for.
// Exit status 0 when every output was written, 1 when the capture or an
// output failed (one line on stderr names the file and why), 2 for a usage
// error (the usage on stderr).
int runExportTool(int argc, char** argv);

}  // namespace zap

#pragma once

namespace zap {

inline constexpr int CAPTURE_EXIT_OK = 0;
inline constexpr int CAPTURE_EXIT_ERROR = 1;
inline constexpr int CAPTURE_EXIT_USAGE = 2;
inline constexpr int CAPTURE_EXIT_NO_CAPTURE = 3;

// `zapla capture ...`: one acquisition without the screens, argv[0] being
// "capture". Progress goes to stderr; returns the exit code.
int runCaptureCommand(int argc, char** argv);

// The command's lines for zapla --help.
const char* captureCommandUsage();

}  // namespace zap

#pragma once

namespace zap {

// Points file descriptor 2 at /dev/null while it lives: the embedded Python
// may print (warnings, a traceback it handles itself) straight to stderr,
// which would land on the analyzer's screen.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace zap

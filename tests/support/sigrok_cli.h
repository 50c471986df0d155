/*
 * Lets tests run sigrok-cli through the shell: a probe tells whether it is installed, the macro
 * turns its absence into a skip or a CI failure, and a helper collects a command's output and exit
 * status.
 */
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zap::testing {

inline bool haveSigrokCli() { return std::system("command -v sigrok-cli >/dev/null 2>&1") == 0; }

// Whether the tests that hold ZAP against sigrok-cli can run; in CI
// (CI=true) they must, so there its absence is a failure and no skip.
#define ZAP_REQUIRE_SIGROK_CLI()                                                                  \
    do {                                                                                          \
        if (!::zap::testing::haveSigrokCli()) {                                                   \
            const char* ci = std::getenv("CI");                                                   \
            if (ci != nullptr && std::string(ci) == "true") FAIL() << "sigrok-cli is not installed in CI"; \
            GTEST_SKIP() << "sigrok-cli is not installed: ZAP is not checked against it";         \
        }                                                                                         \
    } while (false)

// Standard error is not collected. When popen fails, status keeps the caller's value, so set it
// beforehand.
inline std::string standardOutputOf(const std::string& command, int& status) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 65536> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // Reading to end of file comes first, since a command with more output than the pipe holds
    // would block while pclose waits for it.
    const int raw = pclose(pipe);
    // Exit code 3 gives 3; a shell ended by a signal gives -1.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

}  // namespace zap::testing

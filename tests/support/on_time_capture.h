#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zap::testing {

// CI runs with CI=true, and must run every test that needs a capture on time.
inline bool runningInCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace zap::testing

// Every try of a test that needs a capture on time came late: on a loaded
// developer's machine that is a skip, in CI a failure.
#define ZAP_NO_CAPTURE_ON_TIME(reason)                                            \
    do {                                                                           \
        if (::zap::testing::runningInCi()) {                                       \
            GTEST_FAIL() << reason << " (CI must run this test)";                  \
        } else {                                                                   \
            GTEST_SKIP() << reason;                                                \
        }                                                                          \
    } while (0)

#pragma once

#include <cstdlib>
#include <string>

namespace zap::testing {

// Where the built programs are: the build folder, unless the unprivileged
// runner copied them somewhere the user it runs as can reach.
inline std::string binaryDir() {
    const char* copied = std::getenv("ZAP_TEST_BINARY_DIR");
    return copied != nullptr && *copied != '\0' ? copied : ZAP_BINARY_DIR;
}

}  // namespace zap::testing

#pragma once

#include <string>

namespace zap {

// Where a chain of symbolic links ends, whether or not anything is there
// yet: path itself when it is no link. Empty, with errno ELOOP, when the
// chain does not end.
std::string finalLinkTarget(const std::string& path);

}  // namespace zap

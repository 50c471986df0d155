#pragma once

#include <string>

namespace zap {

// Whether writing one name would change what the other names: the same
// file (device and inode, so hard links and symbolic links count) where both
// exist, the same name once links are followed and the path made absolute
// where they do not.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace zap

#pragma once

#include <string>

namespace zap {

// Whether writing one name would change what the other names: the same
// file (device and inode, so hard links and symbolic links count) where both
// exist, the same name once links are followed and the path made absolute
// where they do not.
bool sameFile(const std::string& a, const std::string& b);

// The same for the outputs of a command, where "-" is standard output:
// whether writing output would change file (a name, not "-" for stdout).
bool outputWritesFile(const std::string& output, const std::string& file);
// Whether two outputs would write the same file.
bool sameOutput(const std::string& a, const std::string& b);

}  // namespace zap

#pragma once

#include <optional>
#include <string>

namespace zap {

// Which of libsigrok's log lines become the reason a call gives, and in
// what words: its errors as they are, and of its warnings only a USB
// device it could not open for want of access (its scan then just leaves
// the device out), with what to do about it.
enum class SigrokLogLevel { Error, Warning, Other };
std::optional<std::string> sigrokReasonOf(SigrokLogLevel level, const std::string& line);

}  // namespace zap

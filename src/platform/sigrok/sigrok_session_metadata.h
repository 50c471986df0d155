#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zap {

// A session file keeps its metadata in a "metadata" member of the zip, an
// ini-style text that libsigrok 0.5 writes and reads without a trigger:
// its session loader sends no trigger mark, and its writer keeps none. So
// ZAP keeps the trigger's place in a group of its own there,
//   [zapla]
//   trigger sample=N      (N counted from the file's first sample)
// which libsigrok's loader, and so sigrok-cli and PulseView, pass over.

// Adds the group to the session file at path; false with the reason.
bool addSessionTriggerSample(const std::string& path, std::int64_t sample, std::string& problem);
// The group's sample, when the file has one.
std::optional<std::int64_t> sessionTriggerSample(const std::string& path);

}  // namespace zap

#pragma once

#include <string>
#include <string_view>

namespace zap {

// A file zapla keeps across runs: $XDG_STATE_HOME/zapla/NAME, else
// ~/.local/state/zapla/NAME; empty when neither variable names a home.
std::string zaplaStateFilePath(std::string_view name);

// Each folder on the way to the file, as private as the rest of a home's
// state; false with the reason.
bool makeFoldersFor(const std::string& path, std::string& problem);

}  // namespace zap

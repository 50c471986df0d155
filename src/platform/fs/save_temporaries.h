#pragma once

#include <string>
#include <string_view>

namespace zap {

// A save writes its new contents into a temporary beside the target, named
// the target's name, this marker and six letters or digits, so that one a
// killed save left behind is known for ours and nothing else is.
inline constexpr std::string_view SAVE_TEMPORARY_MARKER = ".zap-partial-";
inline constexpr std::size_t SAVE_TEMPORARY_LETTERS = 6;

// target + marker + "XXXXXX", as mkstemp takes it.
std::string saveTemporaryPattern(const std::string& target);
// A temporary's name for target with these six characters.
std::string saveTemporaryName(const std::string& target, std::string_view letters);
// Whether a file's name (no folder) is one of our temporaries' names.
bool isSaveTemporaryName(std::string_view fileName);

// A save holds this lock on its temporary for as long as it lives, so that
// another process's clean-up leaves it alone; false when the system refuses.
bool holdSaveTemporary(int fd);

// Removes from folder the temporaries that saves killed before their rename
// left behind: regular files with our names that no living save holds.
// Returns how many went.
int removeAbandonedSaveTemporaries(const std::string& folder);

}  // namespace zap

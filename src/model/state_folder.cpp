/*
 * Works out where a state file lives from the environment and creates the folders above it.
 * Building the path touches no disk, so the folders have to be made before the file can be
 * written.
 */
#include "model/state_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zap {

std::string zaplaStateFilePath(std::string_view name) {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value counts as unset.
    if (state != nullptr && state[0] == '/') return std::string(state) + "/zapla/" + std::string(name);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/zapla/" + std::string(name);
    return {};
}

bool makeFoldersFor(const std::string& path, std::string& problem) {
    // Starting at 1 skips the root; the last part is never created: /a/b/f makes /a, then /a/b.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace zap

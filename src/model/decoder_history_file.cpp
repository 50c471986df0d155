/*
 * Keeps decoder settings in the state folder, one a line, oldest first. Reading puts each accepted
 * line through withNewestSetting(), so a file with repeats or too many lines still gives distinct
 * settings within the length limit. Writing replaces the file with the whole list.
 */
#include "model/decoder_history_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "model/state_folder.h"
#include "platform/fs/atomic_file.h"

namespace zap {

namespace {
// A setting longer than the line is not one typed there.
constexpr std::size_t LONGEST_LINE = 4096;
}  // namespace

std::string decoderHistoryFilePath() { return zaplaStateFilePath("decoders"); }

std::vector<std::string> readDecoderHistory() {
    std::vector<std::string> history;
    const std::string path = decoderHistoryFilePath();
    if (path.empty()) return history;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A file that does not open fails the first getline, which leaves the history empty.
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF line end, and the printable test below
        // would refuse the line for it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() > LONGEST_LINE) continue;
        // Bytes that are no printable ASCII were never typed on the line.
        if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) continue;
        history = withNewestSetting(std::move(history), line);
    }
    return history;
}

std::vector<std::string> withNewestSetting(std::vector<std::string> history, std::string_view setting) {
    // Taking out the old copy first moves a repeated setting to the end: a, b, c with a gives b,
    // c, a.
    history.erase(std::remove(history.begin(), history.end(), setting), history.end());
    history.emplace_back(setting);
    // The oldest stand at the front, so the excess is cut there.
    if (history.size() > DECODER_HISTORY_LENGTH)
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(history.size() - DECODER_HISTORY_LENGTH));
    return history;
}

bool writeDecoderHistory(const std::vector<std::string>& history, std::string& problem) {
    const std::string path = decoderHistoryFilePath();
    if (path.empty()) {
        problem = "neither XDG_STATE_HOME nor HOME names a folder for it";
        return false;
    }
    if (!makeFoldersFor(path, problem)) return false;
    std::string text;
    for (const std::string& line : history) text += line + '\n';
    if (replaceFile(path, text) != ReplaceResult::Replaced) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zap

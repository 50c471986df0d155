#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zap {

// The decoder settings applied before, kept across runs for the decoder
// line's Up and Down: $XDG_STATE_HOME/zapla/decoders (else
// ~/.local/state/zapla/decoders), one setting a line, oldest first.
inline constexpr std::size_t DECODER_HISTORY_LENGTH = 100;

std::string decoderHistoryFilePath();
// Nothing when there is no file to read; lines longer than a setting can
// be, and empty ones, are skipped.
std::vector<std::string> readDecoderHistory();
// The history with the setting as its newest line: an equal earlier line
// goes, and so do the oldest beyond DECODER_HISTORY_LENGTH.
std::vector<std::string> withNewestSetting(std::vector<std::string> history, std::string_view setting);
// Writes it whole; false with the reason.
bool writeDecoderHistory(const std::vector<std::string>& history, std::string& problem);

}  // namespace zap

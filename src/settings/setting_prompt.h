#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zap {

// One line typed after a label at column, row (the row cleared first):
// the text on Enter, nothing on Esc. The label stays on the screen.
std::optional<std::string> promptLine(int column, int row, const char* label, std::size_t maxLength);

// A whole number from lowest to highest typed as digits alone; nothing for
// anything else.
std::optional<int> wholeNumberIn(const std::string& text, int lowest, int highest);

// Clears the row and writes the text at its start (nothing for an empty one).
void writeScreenRow(int row, const std::string& text);

}  // namespace zap

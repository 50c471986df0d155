/*
 * Turns characters and control codes into a fixed grid of cells, with the cursor counted from 0
 * inside and from 1 at the public edge. Printable input ends in put, which stores a cell and
 * advances; newLine moves down, scrolling at the last row in use.
 */
#include "platform/console/text_screen.h"

#include <algorithm>

namespace zap {

void TextScreen::clear(int rows) {
    rows_ = std::clamp(rows, SHORT_ROWS, ROWS);
    clear();
}

void TextScreen::clear() {
    for (auto& row : cells_) row.fill(Cell{});
    column_ = 0;
    row_ = 0;
    wrapPending_ = false;
    ++revision_;
}

void TextScreen::moveCursor(int column, int row) {
    // A position off the screen is ignored whole: with 24 rows, row 25 leaves cursor and revision
    // alone.
    if (column < 1 || column > COLUMNS || row < 1 || row > rows_) return;
    column_ = column - 1;
    row_ = row - 1;
    wrapPending_ = false;
    ++revision_;
}

void TextScreen::scrollUp() {
    // Top to bottom, so each row is copied before it is overwritten.
    for (int r = 1; r < rows_; ++r) cells_[static_cast<std::size_t>(r - 1)] = cells_[static_cast<std::size_t>(r)];
    cells_[static_cast<std::size_t>(rows_ - 1)].fill(Cell{});
}

void TextScreen::newLine() {
    column_ = 0;
    wrapPending_ = false;
    if (row_ == rows_ - 1) scrollUp();
    else ++row_;
}

void TextScreen::write(char c) {
    ++revision_;
    switch (c) {
        case '\n': newLine(); return;
        case '\r': column_ = 0; wrapPending_ = false; return;
        case '\b':
            // The cursor still stands on the last cell written, so the next character overwrites
            // column 80.
            if (wrapPending_) wrapPending_ = false;
            else if (column_ > 0) --column_;
            return;
        case '\t': {
            if (wrapPending_) newLine();
            // Stops lie every 8 columns: index 5 goes to 8, while 72 to 79 give 80 and end the
            // line.
            const int next = (column_ / 8 + 1) * 8;
            if (next >= COLUMNS) newLine();
            else column_ = next;
            return;
        }
        default: break;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    put(Cell{{(u < 0x20 || u == 0x7F) ? ' ' : c}, 1});
}

void TextScreen::writeCharacter(std::string_view bytes) {
    if (bytes.size() <= 1) {
        write(bytes.empty() ? ' ' : bytes[0]);
        return;
    }
    ++revision_;
    Cell c;
    // Bytes past the fourth are cut, keeping the copy inside the cell.
    c.length = static_cast<std::uint8_t>(std::min(bytes.size(), c.bytes.size()));
    bytes.copy(c.bytes.data(), c.length);
    put(c);
}

void TextScreen::put(const Cell& c) {
    if (wrapPending_) newLine();
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
    if (column_ == COLUMNS - 1) wrapPending_ = true;
    else ++column_;
}

void TextScreen::write(const char* text) {
    while (*text) write(*text++);
}

std::string TextScreen::rowText(int row) const {
    std::string s;
    for (const Cell& c : cells_[static_cast<std::size_t>(row - 1)]) s.append(c.bytes.data(), c.length);
    // Written spaces are trimmed like untouched cells; a blank row gives an empty string.
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string TextScreen::text() const {
    std::string all;
    for (int r = 1; r <= rows_; ++r) {
        if (r > 1) all += '\n';
        all += rowText(r);
    }
    return all;
}

}  // namespace zap

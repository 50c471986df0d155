#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zap {

// The 80x25 text screen as the screens see it: a grid of characters and a
// cursor. Columns and rows are counted from 1 in the public interface. On a
// terminal of 24 rows the screen is one row shorter: it scrolls at row 24
// and a position below it is off the screen.
class TextScreen {
public:
    static constexpr int COLUMNS = 80;
    static constexpr int ROWS = 25;
    static constexpr int SHORT_ROWS = 24;

    TextScreen() { clear(); }

    void clear();
    // Clears and takes the height, ROWS or SHORT_ROWS, that the screen
    // drawn next has.
    void clear(int rows);
    int rows() const { return rows_; }
    void moveCursor(int column, int row);
    void write(char c);
    void write(const char* text);
    // One character that takes one cell but more than one byte: the bytes of
    // a UTF-8 sequence (up to 4) as they were typed.
    void writeCharacter(std::string_view bytes);

    int cursorColumn() const { return column_ + 1; }
    int cursorRow() const { return row_ + 1; }
    // The cell's byte; the first one for a cell written with writeCharacter.
    char at(int column, int row) const { return cell(column, row).bytes[0]; }
    // All of the cell's bytes.
    std::string_view characterAt(int column, int row) const {
        const Cell& c = cell(column, row);
        return {c.bytes.data(), c.length};
    }
    // Row text with trailing blanks removed.
    std::string rowText(int row) const;
    // The screen's rows joined with '\n', trailing blanks removed from each.
    std::string text() const;
    // Puts back a copy taken earlier: its cells, height and cursor.
    void restore(const TextScreen& saved) {
        const unsigned long revision = revision_;
        *this = saved;
        revision_ = revision + 1;
    }
    // Bumped on every change, so a renderer can tell whether to look.
    unsigned long revision() const { return revision_; }

private:
    struct Cell {
        std::array<char, 4> bytes{' '};
        std::uint8_t length = 1;
    };

    const Cell& cell(int column, int row) const {
        return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    void newLine();
    void scrollUp();
    void put(const Cell& c);

    std::array<std::array<Cell, COLUMNS>, ROWS> cells_{};
    int rows_ = ROWS;
    int column_ = 0;
    int row_ = 0;
    // After the last column is written the cursor waits there, as on a
    // terminal; the next character goes to the next row.
    bool wrapPending_ = false;
    unsigned long revision_ = 0;
};

}  // namespace zap

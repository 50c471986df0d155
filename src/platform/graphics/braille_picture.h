#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/graphics/graphics_canvas.h"

namespace zap {

// How many picture pixels one braille dot stands for; a cell holds 2x4 dots.
// The cell rows left out at the top hold nothing of the timing picture,
// whose title starts at y = 5 and stands as text on the row through its
// middle.
struct BrailleFold {
    int across = 1;
    int down = 1;
    int topRowsLeftOut = 0;

    constexpr int columns() const { return Framebuffer::WIDTH / (2 * across); }
    constexpr int rows() const { return Framebuffer::HEIGHT / (4 * down) - topRowsLeftOut; }
    bool operator==(const BrailleFold&) const = default;
};

// From exact to most folded: 320x50, 160x50, 80x25 cells, and 80x24 without
// the empty top row. Two pixels across to a dot loses nothing of the traces,
// which are two pixels a sample.
inline constexpr std::array<BrailleFold, 4> BRAILLE_FOLDS{{{1, 1}, {2, 1}, {4, 2}, {4, 2, 1}}};
inline constexpr int SMALLEST_PICTURE_COLUMNS = BRAILLE_FOLDS.back().columns();
inline constexpr int SMALLEST_PICTURE_ROWS = BRAILLE_FOLDS.back().rows();

// The least folding whose cells fit the terminal; nothing when even the
// smallest picture does not.
std::optional<BrailleFold> brailleFoldFor(int columns, int rows);

// The picture as terminal cells, each a code point: a space, a braille
// pattern (U+2800 block) or a character of a text run.
struct CellPicture {
    int columns = 0;
    int rows = 0;
    std::vector<char32_t> cells;

    char32_t at(int column, int row) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
    bool operator==(const CellPicture&) const = default;
};

inline constexpr char32_t BRAILLE_BLANK = U'\u2800';

// A dot is raised when any pixel it stands for is lit. Each text run is
// written as plain characters on the cell row through its middle, centred
// over the cells it covers, and the rest of those cells are blank, so text
// stays readable at any fold.
CellPicture braillePicture(const GraphicsCanvas& canvas, BrailleFold fold);

// A braille cell drawn in ASCII for terminals that cannot show braille: a
// column of three or more dots or dots in both halves is an edge '|', dots
// in the upper half only '-', in the lower half only '_'. Other
// characters are returned as they are.
char32_t asciiArtFor(char32_t cell);

}  // namespace zap

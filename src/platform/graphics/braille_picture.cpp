#include "platform/graphics/braille_picture.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics/integer_division.h"

namespace zap {

namespace {

// Dot bits of the U+2800 block by position in the cell: [row][column].
constexpr std::uint8_t BRAILLE_DOT_BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// One lit pixel is enough to light the dot, so thin lines survive the folding.
bool anyLit(const Framebuffer& pixels, int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (pixels.pixel(x, y)) return true;
    return false;
}

struct TextCells {
    int firstColumn, lastColumn, firstRow, lastRow;
};

TextCells textCells(const CellPicture& picture, const TextRun& run, BrailleFold fold) {
    const int cellWidth = 2 * fold.across;
    const int cellHeight = 4 * fold.down;
    const int length = static_cast<int>(run.text.size());
    // The last pixel of the run, not one past it: with cells 8 pixels wide, pixels 10 to 33 cover
    // columns 1 to 4. Columns are cut only at the far end, so a run starting right of the picture
    // gets an empty column range and draws nothing.
    const int right = run.x + length * GraphicsCanvas::GLYPH_SIZE - 1;
    return {run.x / cellWidth, std::min(right / cellWidth, picture.columns - 1), run.y / cellHeight,
            std::min((run.y + GraphicsCanvas::GLYPH_SIZE - 1) / cellHeight, picture.rows - 1)};
}

// The dots under a text are cleared before any text is written, so text that
// shares a cell row with the next one (labels 8 pixels apart at a 4:2 fold)
// is not blanked by it.
void clearUnderText(CellPicture& picture, const TextRun& run, BrailleFold fold) {
    if (run.text.empty()) return;
    const TextCells cells = textCells(picture, run, fold);
    for (int row = cells.firstRow; row <= cells.lastRow; ++row)
        for (int column = cells.firstColumn; column <= cells.lastColumn; ++column)
            picture.cells[static_cast<std::size_t>(row * picture.columns + column)] = U' ';
}

void placeText(CellPicture& picture, const TextRun& run, BrailleFold fold) {
    const int cellWidth = 2 * fold.across;
    const int cellHeight = 4 * fold.down;
    const int length = static_cast<int>(run.text.size());
    if (length == 0) return;
    const int left = run.x;
    const int right = run.x + length * GraphicsCanvas::GLYPH_SIZE - 1;
    const auto [firstColumn, lastColumn, firstRow, lastRow] = textCells(picture, run, fold);
    (void)firstRow;

    // Centred: the text's middle (left + right + 1) / 2 pixels, less half its
    // length in cells, rounded to the nearest cell.
    int start = floorDiv(left + right + 1 - length * cellWidth + cellWidth, 2 * cellWidth);
    // Three characters over pixels 10 to 33 with 8-pixel cells start at (10 + 33 + 1 - 24 + 8) /
    // 16 = 1. The clamp to firstColumn must come second: text with more characters than cells then
    // keeps its beginning, and the loop cuts its tail.
    start = std::min(start, lastColumn - length + 1);
    start = std::max(start, firstColumn);
    // The glyph's middle line chooses the row when the text straddles two.
    const int row = std::min((run.y + GraphicsCanvas::GLYPH_SIZE / 2) / cellHeight, lastRow);
    for (int k = 0; k < length && start + k <= lastColumn; ++k)
        picture.cells[static_cast<std::size_t>(row * picture.columns + start + k)] =
            static_cast<char32_t>(static_cast<unsigned char>(run.text[static_cast<std::size_t>(k)]));
}

}  // namespace

std::optional<BrailleFold> brailleFoldFor(int columns, int rows) {
    // The first fold that fits wins, so the order of BRAILLE_FOLDS sets the preference.
    for (const BrailleFold fold : BRAILLE_FOLDS)
        if (columns >= fold.columns() && rows >= fold.rows()) return fold;
    return std::nullopt;
}

char32_t asciiArtFor(char32_t cell) {
    // Text characters and spaces pass through unchanged.
    if (cell < BRAILLE_BLANK || cell > BRAILLE_BLANK + 0xFF) return cell;
    const auto dots = static_cast<std::uint8_t>(cell - BRAILLE_BLANK);
    if (dots == 0) return U' ';
    // Dots are counted by half of the cell: 0x09 is the top row alone and gives '-', 0xC0 the
    // bottom row alone and gives '_', while 0x47 fills the left column and gives '|'.
    int upper = 0;
    int lower = 0;
    for (int column = 0; column < 2; ++column) {
        int inColumn = 0;
        for (int row = 0; row < 4; ++row) {
            if ((dots & BRAILLE_DOT_BITS[row][column]) == 0) continue;
            ++inColumn;
            (row < 2 ? upper : lower) += 1;
        }
        if (inColumn >= 3) return U'|';
    }
    if (upper > 0 && lower > 0) return U'|';
    return upper > 0 ? U'-' : U'_';
}

CellPicture braillePicture(const GraphicsCanvas& canvas, BrailleFold fold) {
    const int leftOut = fold.topRowsLeftOut;
    fold.topRowsLeftOut = 0;
    CellPicture picture;
    picture.columns = fold.columns();
    picture.rows = fold.rows();
    picture.cells.assign(static_cast<std::size_t>(picture.columns * picture.rows), U' ');
    const Framebuffer& pixels = canvas.pixels();
    for (int row = 0; row < picture.rows; ++row) {
        for (int column = 0; column < picture.columns; ++column) {
            std::uint8_t dots = 0;
            for (int dotRow = 0; dotRow < 4; ++dotRow)
                for (int dotColumn = 0; dotColumn < 2; ++dotColumn)
                    if (anyLit(pixels, (2 * column + dotColumn) * fold.across, (4 * row + dotRow) * fold.down,
                               fold.across, fold.down))
                        dots |= BRAILLE_DOT_BITS[dotRow][dotColumn];
            if (dots != 0) picture.cells[static_cast<std::size_t>(row * picture.columns + column)] = BRAILLE_BLANK + dots;
        }
    }
    for (const TextRun& run : canvas.textRuns()) clearUnderText(picture, run, fold);
    for (const TextRun& run : canvas.textRuns()) placeText(picture, run, fold);
    if (leftOut > 0) {
        picture.cells.erase(picture.cells.begin(), picture.cells.begin() + static_cast<std::ptrdiff_t>(leftOut * picture.columns));
        picture.rows -= leftOut;
    }
    return picture;
}

}  // namespace zap

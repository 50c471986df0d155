/*
 * Holds the drawing operations a painter uses to fill a scene: text goes into a grid of cells, ink
 * into a pixel picture laid over part of that grid. A reset sizes and clears both, and has to come
 * first, since drawing is clipped to the current size.
 */
#include "platform/graphics/wide_scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zap {

void InkPicture::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Ink::Background);
}

// All four edges are inclusive: left 2 and right 4 fill three pixels a row. A rectangle wholly
// above or below leaves the loop empty.
void InkPicture::fillRect(int left, int top, int right, int bottom, Ink ink) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    if (left > right) return;
    for (int y = top; y <= bottom; ++y)
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(index(left, y)), right - left + 1, ink);
}

void InkPicture::verticalLine(int x, int top, int bottom, Ink ink, int period) {
    if (x < 0 || x >= width_ || period < 1) return;
    // The pattern counts from the unclipped top, so clipping does not shift it: top -3 with period
    // 4 sets y 1, 5, 9. The subtraction is 64-bit because a far negative top would overflow an
    // int.
    for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y)
        if ((static_cast<std::int64_t>(y) - top) % period == 0) pixels_[index(x, y)] = ink;
}

void WideScene::reset(int columnCount, int rowCount, int cellW, int cellH, int column, int row, int areaColumnCount,
                      int areaRowCount) {
    columns = columnCount;
    rows = rowCount;
    cellWidth = cellW;
    cellHeight = cellH;
    areaColumn = column;
    areaRow = row;
    areaColumns = areaColumnCount;
    areaRows = areaRowCount;
    cells.assign(static_cast<std::size_t>(std::max(columns, 0)) * static_cast<std::size_t>(std::max(rows, 0)), SceneCell{});
    // Multiplied wide, so no grid can overflow it; wideGridFor keeps a
    // real one within what a window's pixels can be.
    picture.reset(static_cast<int>(std::min<std::int64_t>(std::int64_t{areaColumns} * cellWidth, INT32_MAX)),
                  static_cast<int>(std::min<std::int64_t>(std::int64_t{areaRows} * cellHeight, INT32_MAX)));
}

void WideScene::write(int column, int row, std::string_view text, Ink ink, bool inverse) {
    if (row < 0 || row >= rows) return;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int c = column + static_cast<int>(k);
        // Text starting left of the grid loses its first characters: "abcd" at column -2 shows
        // "cd" from column 0.
        if (c < 0) continue;
        if (c >= columns) break;
        const auto byte = static_cast<unsigned char>(text[k]);
        cell(c, row) = SceneCell{byte < 0x20 || byte >= 0x7F ? '?' : static_cast<char>(byte), ink, inverse};
    }
}

}  // namespace zap

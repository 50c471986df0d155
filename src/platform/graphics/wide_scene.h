#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zap {

// Colour indexes of the wide picture; the presenter maps them to terminal
// colours or to its Sixel palette.
enum class Ink : std::uint8_t { Background, Channel0, Channel1, Channel2, Channel3, Channel4, Text, Cursor, Marker, Trigger };
inline constexpr int INK_COUNT = 10;

constexpr Ink channelInk(int channel) { return static_cast<Ink>(static_cast<int>(Ink::Channel0) + channel); }

// One character cell of the text grid; an ASCII character.
struct SceneCell {
    char character = ' ';
    Ink ink = Ink::Text;
    bool inverse = false;
    bool operator==(const SceneCell&) const = default;
};

// A picture of any size, one ink per pixel.
class InkPicture {
public:
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    Ink at(int x, int y) const { return pixels_[index(x, y)]; }
    const Ink* row(int y) const { return pixels_.data() + index(0, y); }
    // Everything off the picture is dropped.
    void set(int x, int y, Ink ink) {
        if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[index(x, y)] = ink;
    }
    void fillRect(int left, int top, int right, int bottom, Ink ink);
    // A vertical line with every `period`th pixel set from the top.
    void verticalLine(int x, int top, int bottom, Ink ink, int period = 1);
    bool operator==(const InkPicture&) const = default;

private:
    // In the index's own width: a row times the width can pass an int's range.
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Ink> pixels_;
};

// What the wide picture shows: a text grid the size of the terminal, and a
// picture covering a rectangle of its cells, each cell cellWidth x cellHeight
// pixels of the picture (2x4 braille dots, or the terminal's pixels for Sixel).
struct WideScene {
    int columns = 0;
    int rows = 0;
    int cellWidth = 2;
    int cellHeight = 4;
    int areaColumn = 0;
    int areaRow = 0;
    int areaColumns = 0;
    int areaRows = 0;
    std::vector<SceneCell> cells;
    InkPicture picture;

    // Cleared grid and picture for this size.
    void reset(int columns, int rows, int cellWidth, int cellHeight, int areaColumn, int areaRow, int areaColumns,
               int areaRows);
    SceneCell& cell(int column, int row) { return cells[cellIndex(column, row)]; }
    const SceneCell& cell(int column, int row) const { return cells[cellIndex(column, row)]; }
    std::size_t cellIndex(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
    }
    // Text from column on row, cut at the grid's edge; bytes outside ASCII show as '?'.
    void write(int column, int row, std::string_view text, Ink ink = Ink::Text, bool inverse = false);
};

}  // namespace zap

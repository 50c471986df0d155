#include "platform/graphics/wide_presenter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <span>

#include "platform/console/changed_runs.h"
#include "platform/console/utf8_sequence.h"
#include "platform/graphics/braille_picture.h"
#include "platform/console/terminal_replies.h"
#include "platform/graphics/sixel_picture.h"

namespace zap {

namespace {

// The first x in [from, width) where two rows of ink differ, or width;
// eight pixels at a time, since a step changes few of a picture's millions.
int firstDifference(const Ink* a, const Ink* b, int from, int width) {
    int x = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= width; x += 8) {
            std::uint64_t wordA;
            std::uint64_t wordB;
            std::memcpy(&wordA, a + x, sizeof wordA);
            std::memcpy(&wordB, b + x, sizeof wordB);
            if (wordA != wordB) return x + std::countr_zero(wordA ^ wordB) / 8;
        }
    }
    for (; x < width; ++x)
        if (a[x] != b[x]) return x;
    return width;
}

// Resets the attributes, hides the cursor and clears the screen. Every cell is then a plain blank,
// which is the state the whole-frame paths compare against.
constexpr const char* START_PICTURE = "\x1b[0m\x1b[?25l\x1b[2J";

// Dot bits of the U+2800 block by position in the cell: [row][column].
constexpr std::uint8_t DOT_BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Which ink a braille cell takes when several meet in it: the cursor and
// marker over the trigger mark over the traces over the ruler.
constexpr std::array<int, INK_COUNT> INK_RANK = {0, 2, 2, 2, 2, 2, 1, 5, 4, 3};

// Foreground colours of the inks on a colour terminal; 0 is the default.
constexpr std::array<int, INK_COUNT> INK_SGR = {0, 32, 33, 36, 35, 94, 0, 91, 97, 93};

// The leading 0 makes the sequence replace whatever attributes were set instead of adding to them.
// An inverse Channel0 cell in colour gives "\x1b[0;32;7m".
void appendAttributes(std::string& out, Ink ink, bool inverse, bool colour) {
    out += "\x1b[0";
    const int sgr = INK_SGR[static_cast<std::size_t>(ink)];
    if (colour && sgr != 0) {
        char text[8];
        std::snprintf(text, sizeof text, ";%d", sgr);
        out += text;
    }
    // Without colour the cursor is shown in reverse video.
    if (inverse || (!colour && ink == Ink::Cursor)) out += ";7";
    out += 'm';
}

// True when the cell can be sent with reset attributes and look the same. Without colour the inks
// other than the cursor have no attribute to show them, so they count as plain.
bool looksPlain(const WidePresenter::TerminalCell& cell, bool colour) {
    if (cell.inverse) return false;
    if (colour) return INK_SGR[static_cast<std::size_t>(cell.ink)] == 0 || cell.character == U' ';
    return cell.ink != Ink::Cursor || cell.character == U' ';
}

// What the terminal has been told so far in a frame: its attributes, and
// where its cursor stands (column -1: not known).
struct TerminalState {
    // A frame may start from plain because endFrame resets the attributes whenever the frame
    // before left some set.
    bool plain = true;
    Ink ink = Ink::Text;
    bool inverse = false;
    int column = -1;
    int row = -1;
};

// The cursor to (column, row), counted from 0, by the shortest sequence: a
// position, or for the next row down and back a few cells.
void appendMove(std::string& out, TerminalState& state, int column, int row) {
    std::string position;
    appendCursorPosition(position, column + 1, row + 1);
    // Cursor down keeps the column, so the short form serves only a target at or left of a known
    // position. After the last column the position is unknown and the absolute form is used.
    if (state.column >= 0 && row == state.row + 1 && column <= state.column) {
        std::string relative = "\x1b[B";
        const int back = state.column - column;
        // Up to three backspaces are shorter than the four bytes of "\x1b[4D". Going back 12 cells
        // takes five bytes as "\x1b[12D".
        if (back <= 3) {
            relative.append(static_cast<std::size_t>(back), '\b');
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "\x1b[%dD", back);
            relative += text;
        }
        // The relative form has to be strictly shorter; on a tie the absolute position stays,
        // which does not depend on where the cursor was.
        if (relative.size() < position.size()) position = relative;
    }
    out += position;
    state.column = column;
    state.row = row;
}

// The cells as characters, with attributes only where they look other than
// plain; what is set stays set for the next run.
void appendCells(std::string& out, TerminalState& state, std::span<const WidePresenter::TerminalCell> cells, bool colour,
                 int columns) {
    for (const WidePresenter::TerminalCell& cell : cells) {
        // A space looks the same in any foreground colour.
        if (cell.character == U' ' && !cell.inverse && !state.inverse) {
            out += ' ';
        } else {
            if (looksPlain(cell, colour)) {
                if (!state.plain) out += "\x1b[0m";
                state.plain = true;
                state.inverse = false;
            } else if (!state.plain && colour && cell.inverse == state.inverse && cell.ink != state.ink) {
                // Another colour alone.
                const int sgr = INK_SGR[static_cast<std::size_t>(cell.ink)];
                char text[16];
                // An inverse Text cell after an inverse Channel0 cell comes here with sgr 0. Code
                // 39 restores the default foreground alone, where a 0 would also end the reverse
                // video.
                std::snprintf(text, sizeof text, "\x1b[%dm", sgr != 0 ? sgr : 39);
                out += text;
                state.ink = cell.ink;
            } else if (state.plain || cell.ink != state.ink || cell.inverse != state.inverse) {
                // Reached from plain, or when reverse video goes on or off. The whole set is sent,
                // since its leading 0 is what drops a reverse video no longer wanted.
                appendAttributes(out, cell.ink, cell.inverse, colour);
                state.plain = false;
                state.ink = cell.ink;
                state.inverse = cell.inverse;
            }
            appendUtf8(out, cell.character);
        }
        // After the last column the cursor waits to wrap: where it is, is not known.
        state.column = state.column + 1 >= columns ? -1 : state.column + 1;
    }
}

void endFrame(std::string& out, const TerminalState& state) {
    if (!state.plain) out += "\x1b[0m";
}

// Folds the 2x4 pixels under one cell into a dot pattern with a single ink. The cell must lie in
// the picture area, because at() does not check its bounds. With Channel0 at the top left and
// Cursor at the bottom right, the dots are 0x01 | 0x80 = 0x81, and the cursor's rank 5 beats the
// trace's 2.
WidePresenter::TerminalCell pictureCell(const WideScene& scene, int column, int row) {
    std::uint8_t dots = 0;
    Ink ink = Ink::Background;
    const int left = (column - scene.areaColumn) * 2;
    const int top = (row - scene.areaRow) * 4;
    for (int dy = 0; dy < 4; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const Ink pixel = scene.picture.at(left + dx, top + dy);
            if (pixel == Ink::Background) continue;
            dots |= DOT_BITS[dy][dx];
            // Strictly greater, so among inks of equal rank, such as two traces crossing, the
            // first one met from the top left keeps the cell.
            if (INK_RANK[static_cast<std::size_t>(pixel)] > INK_RANK[static_cast<std::size_t>(ink)]) ink = pixel;
        }
    }
    // A cell without dots becomes the default space rather than an empty pattern, so it equals a
    // cleared cell and costs nothing after a full clear.
    if (dots == 0) return {};
    return {BRAILLE_BLANK + dots, ink, false};
}

}  // namespace

WideGrid wideGridFor(const PictureCaps& caps) {
    const SixelLimit limit = sixelLimitOf(caps);
    const PixelSize cell{caps.cellWidth, caps.cellHeight};
    // Sixel where a cell fits the terminal's largest image, so the picture
    // can go out in images of whole cells, and the window is one a screen
    // can have.
    if (caps.sixel && plausibleCellPixels(cell) && cell.width <= limit.width && cell.height <= limit.height &&
        caps.pixelWidth() <= LARGEST_WINDOW_PIXELS && caps.pixelHeight() <= LARGEST_WINDOW_PIXELS)
        return {caps.columns, caps.rows, caps.cellWidth, caps.cellHeight, true};
    // Braille dots are pixels too: no more of them than such a window has.
    return {std::min(caps.columns, LARGEST_WINDOW_PIXELS / 2), std::min(caps.rows, LARGEST_WINDOW_PIXELS / 4), 2, 4, false};
}

std::vector<WidePresenter::TerminalCell> WidePresenter::terminalCells(const WideScene& scene, bool braille) {
    std::vector<TerminalCell> cells(scene.cells.size());
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column) {
            TerminalCell& cell = cells[scene.cellIndex(column, row)];
            const bool inArea = column >= scene.areaColumn && column < scene.areaColumn + scene.areaColumns &&
                                row >= scene.areaRow && row < scene.areaRow + scene.areaRows;
            if (inArea) {
                cell = pictureCell(scene, column, row);
                if (!braille) cell.character = asciiArtFor(cell.character);
            } else {
                const SceneCell& text = scene.cell(column, row);
                cell = {static_cast<char32_t>(static_cast<unsigned char>(text.character)), text.ink, text.inverse};
            }
        }
    }
    return cells;
}

std::string WidePresenter::terminalFrame(const PictureCaps& caps, bool repaintAll) {
    const WideGrid grid = wideGridFor(caps);
    if (stale_ || grid != grid_) {
        grid_ = grid;
        if (painter_) painter_(grid_, scene_);
        stale_ = false;
    }
    if (grid_.sixel) return sixelFrame(sixelLimitOf(caps), repaintAll);
    return cellFrame(caps, repaintAll);
}

std::string WidePresenter::cellFrame(const PictureCaps& caps, bool repaintAll) {
    std::vector<TerminalCell> cells = terminalCells(scene_, caps.braille);
    std::string out;
    if (repaintAll || !shownValid_ || shownSixel_ || shownBraille_ != caps.braille || shownColour_ != caps.colour ||
        shownCells_.size() != cells.size()) {
        out = START_PICTURE;
        shownCells_.assign(cells.size(), TerminalCell{});
    }
    TerminalState terminal;
    for (int row = 0; row < scene_.rows; ++row) {
        const std::size_t rowStart = scene_.cellIndex(0, row);
        forEachChangedRun(
            scene_.columns,
            [&](int column) {
                const std::size_t at = rowStart + static_cast<std::size_t>(column);
                return cells[at] != shownCells_[at];
            },
            [&](int first, int last) {
                appendMove(out, terminal, first, row);
                appendCells(out, terminal,
                            std::span(cells).subspan(rowStart + static_cast<std::size_t>(first),
                                                     static_cast<std::size_t>(last - first + 1)),
                            caps.colour, scene_.columns);
            });
    }
    endFrame(out, terminal);
    shownCells_ = std::move(cells);
    shownValid_ = true;
    shownSixel_ = false;
    shownBraille_ = caps.braille;
    shownColour_ = caps.colour;
    return out;
}

std::string WidePresenter::sixelFrame(const SixelLimit& limit, bool repaintAll) {
    std::string out;
    // A new limit cuts the picture otherwise: an image the terminal dropped may be drawn now.
    const bool whole = repaintAll || !shownValid_ || !shownSixel_ || !(limit == shownLimit_) ||
                       shownScene_.columns != scene_.columns ||
                       shownScene_.rows != scene_.rows || shownScene_.cellWidth != scene_.cellWidth ||
                       shownScene_.cellHeight != scene_.cellHeight || shownScene_.areaColumn != scene_.areaColumn ||
                       shownScene_.areaRow != scene_.areaRow || shownScene_.areaColumns != scene_.areaColumns ||
                       shownScene_.areaRows != scene_.areaRows;
    if (whole) out = START_PICTURE;
    // The text around the picture, by difference.
    TerminalState terminal;
    for (int row = 0; row < scene_.rows; ++row) {
        forEachChangedRun(
            scene_.columns,
            [&](int column) {
                return whole ? scene_.cell(column, row).character != ' ' || scene_.cell(column, row).inverse
                             : scene_.cell(column, row) != shownScene_.cell(column, row);
            },
            [&](int first, int last) {
                appendMove(out, terminal, first, row);
                std::vector<TerminalCell> run;
                for (int c = first; c <= last; ++c) {
                    const SceneCell& cell = scene_.cell(c, row);
                    run.push_back({static_cast<char32_t>(static_cast<unsigned char>(cell.character)), cell.ink, cell.inverse});
                }
                appendCells(out, terminal, run, true, scene_.columns);
            });
    }
    endFrame(out, terminal);
    // The picture: whole, or the runs of cell columns in which a pixel changed.
    const InkPicture& picture = scene_.picture;
    const int cellWidth = scene_.cellWidth;
    std::vector<bool> changedColumns(static_cast<std::size_t>(scene_.areaColumns), whole);
    if (!whole) {
        const int width = picture.width();
        for (int y = 0; y < picture.height(); ++y) {
            const Ink* now = picture.row(y);
            const Ink* before = shownScene_.picture.row(y);
            for (int x = firstDifference(now, before, 0, width); x < width;) {
                const int column = x / cellWidth;
                changedColumns[static_cast<std::size_t>(column)] = true;
                x = firstDifference(now, before, (column + 1) * cellWidth, width);
            }
        }
    }
    // Each run in images of whole cells that the terminal draws: one larger
    // than its limit it would drop.
    const int imageColumns = std::max(1, limit.width / cellWidth);
    const int imageRows = std::max(1, limit.height / scene_.cellHeight);
    auto columnChanged = [&](int column) { return changedColumns[static_cast<std::size_t>(column)]; };
    forEachChangedRun(scene_.areaColumns, columnChanged, [&](int first, int last) {
        for (int row = 0; row * scene_.cellHeight < picture.height(); row += imageRows) {
            const int top = row * scene_.cellHeight;
            const int bottom = static_cast<int>(
                std::min<std::int64_t>(picture.height(), (std::int64_t{row} + imageRows) * scene_.cellHeight));
            for (int column = first; column <= last; column += imageColumns) {
                const int end = std::min(last + 1, column + imageColumns);
                appendCursorPosition(out, scene_.areaColumn + column + 1, scene_.areaRow + row + 1);
                out += sixelInkPicture(picture, column * cellWidth, end * cellWidth, top, bottom);
            }
        }
    });
    shownScene_ = scene_;
    shownLimit_ = limit;
    shownValid_ = true;
    shownSixel_ = true;
    return out;
}

}  // namespace zap

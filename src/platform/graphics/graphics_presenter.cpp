/*
 * Turns the canvas into the bytes that draw it on a terminal. terminalFrame picks the form from
 * the terminal's caps: Sixel if sixelFitFor accepts them, else braille cells, else a notice in
 * words. Each form remembers what it last sent, so that the next frame can be shorter or empty;
 * changed caps or forgetFrame make it start afresh. picturePixelAtCell goes the other way, from a
 * terminal cell to a picture pixel, and has to follow the same choice and placement.
 */
#include "platform/graphics/graphics_presenter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/console/changed_runs.h"
#include "platform/console/utf8_sequence.h"
#include "platform/graphics/sixel_limit.h"
#include "platform/graphics/sixel_picture.h"

namespace zap {

namespace {

// Plain attributes, no cursor, an empty screen.
constexpr const char* START_PICTURE = "\x1b[0m\x1b[?25l\x1b[2J";

// A field missing from this comparison could change without causing a repaint.
bool sameCaps(const PictureCaps& a, const PictureCaps& b) {
    return a.columns == b.columns && a.rows == b.rows && a.sixel == b.sixel && a.cellWidth == b.cellWidth &&
           a.cellHeight == b.cellHeight && a.braille == b.braille && a.sixelLimitWidth == b.sixelLimitWidth &&
           a.sixelLimitHeight == b.sixelLimitHeight;
}

// Below half size the picture is no longer readable as Sixel.
constexpr int SMALLEST_SIXEL_DIVISOR = 2;

}  // namespace

SixelFit sixelFitFor(const PictureCaps& caps) {
    if (!caps.sixel || caps.columns < SMALLEST_PICTURE_COLUMNS || caps.rows < SMALLEST_PICTURE_ROWS) return {};
    std::int64_t width = caps.pixelWidth();
    std::int64_t height = caps.pixelHeight();
    // A terminal that has not told its size gets the picture whole, as far
    // as its largest Sixel image allows.
    if (width <= 0 || height <= 0) {
        width = Framebuffer::WIDTH;
        height = Framebuffer::HEIGHT;
    }
    const SixelLimit limit = sixelLimitOf(caps);
    width = std::min<std::int64_t>(width, limit.width);
    height = std::min<std::int64_t>(height, limit.height);
    if (width >= Framebuffer::WIDTH && height >= Framebuffer::HEIGHT) return {true, Framebuffer::WIDTH, Framebuffer::HEIGHT};
    // The same factor both ways: whichever side is shorter decides.
    SixelFit fit{true, Framebuffer::WIDTH, Framebuffer::HEIGHT};
    // Compares width/640 with height/200 by cross-multiplying, which avoids rounding. A 400x200
    // window gives 80000 < 128000, so width decides and the picture becomes 400x125.
    if (width * Framebuffer::HEIGHT < height * Framebuffer::WIDTH) {
        fit.width = static_cast<int>(width);
        fit.height = static_cast<int>(width * Framebuffer::HEIGHT / Framebuffer::WIDTH);
    } else {
        fit.height = static_cast<int>(height);
        fit.width = static_cast<int>(height * Framebuffer::WIDTH / Framebuffer::HEIGHT);
    }
    // A width of 320 (320x100) still passes; 319 is refused, and the caller falls back to braille.
    if (fit.width * SMALLEST_SIXEL_DIVISOR < Framebuffer::WIDTH) return {};
    return fit;
}

std::optional<PicturePixel> picturePixelAtCell(const PictureCaps& caps, int column, int row) {
    PicturePixel pixel;
    if (const SixelFit fit = sixelFitFor(caps); fit.sixel) {
        if (caps.cellWidth <= 0 || caps.cellHeight <= 0) return std::nullopt;
        // Takes the middle of the cell in screen pixels and scales it back to the full picture.
        // With cells 8 wide, column 1 has its middle at 4: pixel 4 at full width, pixel 8 when the
        // picture is shrunk to 320.
        pixel.x = static_cast<int>((static_cast<long long>(column - 1) * caps.cellWidth + caps.cellWidth / 2) * Framebuffer::WIDTH / fit.width);
        pixel.y = static_cast<int>((static_cast<long long>(row - 1) * caps.cellHeight + caps.cellHeight / 2) * Framebuffer::HEIGHT / fit.height);
    } else if (const auto fold = brailleFoldFor(caps.columns, caps.rows)) {
        // The same centring as in brailleFrame. With 100 columns and a fold of 80 the margin is
        // 10, so column 11 is cell 0 and column 10 lies outside.
        const int cellColumn = column - 1 - (caps.columns - fold->columns()) / 2;
        const int cellRow = row - 1 - (caps.rows - fold->rows()) / 2;
        if (cellColumn < 0 || cellColumn >= fold->columns() || cellRow < 0 || cellRow >= fold->rows()) return std::nullopt;
        // A cell is 2 dots wide and 4 high, each dot covering across x down pixels; half a cell is
        // added to reach its middle. With across = 4, cell 0 covers pixels 0 to 7 and gives 4.
        pixel.x = cellColumn * 2 * fold->across + fold->across;
        pixel.y = (cellRow + fold->topRowsLeftOut) * 4 * fold->down + 2 * fold->down;
    } else {
        return std::nullopt;
    }
    // A Sixel picture can end before the terminal does, so cells to the right of it or below it
    // land past the edge here.
    if (pixel.x < 0 || pixel.x >= Framebuffer::WIDTH || pixel.y < 0 || pixel.y >= Framebuffer::HEIGHT) return std::nullopt;
    return pixel;
}

std::string GraphicsPresenter::terminalFrame(const PictureCaps& caps, bool repaintAll) {
    // The frame methods rely on this: they don't compare caps themselves.
    if (!sameCaps(caps, shownCaps_)) repaintAll = true;
    shownCaps_ = caps;
    if (const SixelFit fit = sixelFitFor(caps); fit.sixel) return sixelFrame(fit, repaintAll);
    if (const auto fold = brailleFoldFor(caps.columns, caps.rows)) return brailleFrame(caps, *fold, repaintAll);
    return noticeFrame(caps, repaintAll);
}

std::string GraphicsPresenter::brailleFrame(const PictureCaps& caps, BrailleFold fold, bool repaintAll) {
    CellPicture cells = braillePicture(canvas_, fold);
    // Done before the comparison below, so that shownCells_ holds the characters really sent.
    if (!caps.braille)
        for (char32_t& cell : cells.cells) cell = asciiArtFor(cell);
    std::string out;
    // The screen is blank after START_PICTURE, so the remembered cells become spaces and the loop
    // below sends only cells that differ from a space.
    if (repaintAll || shown_ != Shown::Braille || shownCells_.columns != cells.columns) {
        out = START_PICTURE;
        shownCells_ = cells;
        shownCells_.cells.assign(cells.cells.size(), U' ');
    }
    const int columnOffset = (caps.columns - cells.columns) / 2;
    const int rowOffset = (caps.rows - cells.rows) / 2;
    for (int row = 0; row < cells.rows; ++row) {
        forEachChangedRun(cells.columns, [&](int column) { return cells.at(column, row) != shownCells_.at(column, row); },
                          [&](int first, int last) {
                              // Terminal positions count from 1, the cells from 0.
                              appendCursorPosition(out, columnOffset + first + 1, rowOffset + row + 1);
                              for (int c = first; c <= last; ++c) appendUtf8(out, cells.at(c, row));
                          });
    }
    shownCells_ = std::move(cells);
    shown_ = Shown::Braille;
    return out;
}

// Any changed pixel sends the whole image again; equal pixels send nothing. The fit needs no
// check, as it depends only on the caps.
std::string GraphicsPresenter::sixelFrame(const SixelFit& fit, bool repaintAll) {
    std::string out;
    if (repaintAll || shown_ != Shown::Sixel) out = START_PICTURE;
    else if (canvas_.pixels() == shownPixels_) return out;
    shownPixels_ = canvas_.pixels();
    shown_ = Shown::Sixel;
    // The image starts at the cursor, and picturePixelAtCell counts on it being in the top-left
    // corner.
    out += "\x1b[1;1H";
    out += sixelPicture(shownPixels_, fit.width, fit.height);
    return out;
}

// The text depends only on the caps, so a notice already on screen stays valid until a repaint is
// asked for.
std::string GraphicsPresenter::noticeFrame(const PictureCaps& caps, bool repaintAll) {
    if (!repaintAll && shown_ == Shown::Notice) return {};
    shown_ = Shown::Notice;
    // Room enough for any two ints: the text is at most 75 characters long.
    char notice[96];
    std::snprintf(notice, sizeof notice, "The picture needs a terminal of %dx%d; this one is %dx%d.",
                  SMALLEST_PICTURE_COLUMNS, SMALLEST_PICTURE_ROWS, caps.columns, caps.rows);
    std::string out = START_PICTURE;
    out += "\x1b[1;1H";
    // Cut to the terminal's width so that nothing wraps or scrolls.
    const std::string text(notice);
    out += text.substr(0, caps.columns > 0 ? static_cast<std::size_t>(caps.columns) : 0);
    return out;
}

}  // namespace zap

#pragma once

#include <optional>
#include <string>

#include "platform/console/console_driver.h"
#include "platform/graphics/braille_picture.h"

namespace zap {

// How the picture goes out as Sixel: not at all (braille instead), whole,
// or shrunk to fit a window smaller than 640x200 pixels.
struct SixelFit {
    bool sixel = false;
    int width = 0;
    int height = 0;
    bool operator==(const SixelFit&) const = default;
};
SixelFit sixelFitFor(const PictureCaps& caps);

// The picture pixel in the middle of what a terminal cell (column and row
// from 1) shows, in the frame drawn for caps; nothing for a cell beside
// the picture, or a Sixel picture whose cells' size the terminal has not told.
struct PicturePixel {
    int x = 0;
    int y = 0;
    bool operator==(const PicturePixel&) const = default;
};
std::optional<PicturePixel> picturePixelAtCell(const PictureCaps& caps, int column, int row);

// Shows a canvas in the terminal: one exact Sixel image where the terminal
// draws Sixel, else braille cells folded as little as its size allows,
// centred. Frames after the first send only what changed.
class GraphicsPresenter : public PicturePresenter {
public:
    explicit GraphicsPresenter(const GraphicsCanvas& canvas) : canvas_(canvas) {}

    std::string terminalFrame(const PictureCaps& caps, bool repaintAll) override;
    // The next frame is sent whole.
    void forgetFrame() { shown_ = Shown::Nothing; }

private:
    enum class Shown { Nothing, Braille, Sixel, Notice };

    std::string brailleFrame(const PictureCaps& caps, BrailleFold fold, bool repaintAll);
    std::string sixelFrame(const SixelFit& fit, bool repaintAll);
    std::string noticeFrame(const PictureCaps& caps, bool repaintAll);

    const GraphicsCanvas& canvas_;
    Shown shown_ = Shown::Nothing;
    PictureCaps shownCaps_;
    CellPicture shownCells_;
    Framebuffer shownPixels_;
};

}  // namespace zap

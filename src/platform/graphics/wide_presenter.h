#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/console_driver.h"
#include "platform/graphics/sixel_limit.h"
#include "platform/graphics/wide_scene.h"

namespace zap {

// The grid a wide picture is drawn for: the terminal's cells, each 2x4
// braille dots, or each its size in pixels where Sixel is drawn.
struct WideGrid {
    int columns = 0;
    int rows = 0;
    int cellWidth = 2;
    int cellHeight = 4;
    bool sixel = false;
    bool operator==(const WideGrid&) const = default;
};

// Sixel when the terminal draws it and has told a cell size that fits its
// largest image, in a window no larger than LARGEST_WINDOW_PIXELS; braille
// otherwise, on at most as many dots.
WideGrid wideGridFor(const PictureCaps& caps);

// Fills the scene for the grid; called whenever the grid changes or the
// scene was marked stale.
using WidePainter = std::function<void(const WideGrid&, WideScene&)>;

// Shows a WideScene in the terminal: its text as characters, its picture as
// braille (or ASCII art where braille cannot show) or as Sixel, in colour
// where the terminal shows colour. Frames after the first send only the
// cells, or the Sixel columns, that changed.
class WidePresenter : public PicturePresenter {
public:
    void setPainter(WidePainter painter) {
        painter_ = std::move(painter);
        stale_ = true;
    }
    // The view changed: the scene is painted again for the next frame.
    void markStale() { stale_ = true; }
    // The next frame is sent whole.
    void forgetFrame() { shownValid_ = false; }

    std::string terminalFrame(const PictureCaps& caps, bool repaintAll) override;
    const WideScene& scene() const { return scene_; }

    // The terminal cell a scene cell shows as (a braille pattern, an ASCII
    // character, or the text), for the cell grid forms.
    struct TerminalCell {
        char32_t character = U' ';
        Ink ink = Ink::Text;
        bool inverse = false;
        bool operator==(const TerminalCell&) const = default;
    };
    static std::vector<TerminalCell> terminalCells(const WideScene& scene, bool braille);

private:
    std::string cellFrame(const PictureCaps& caps, bool repaintAll);
    std::string sixelFrame(const SixelLimit& limit, bool repaintAll);

    WidePainter painter_;
    bool stale_ = true;
    WideGrid grid_;
    WideScene scene_;

    bool shownValid_ = false;
    bool shownSixel_ = false;
    bool shownBraille_ = true;
    bool shownColour_ = false;
    std::vector<TerminalCell> shownCells_;
    WideScene shownScene_;
    SixelLimit shownLimit_;
};

}  // namespace zap

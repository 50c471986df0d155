#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/console/key_words.h"
#include "platform/console/mouse_event.h"
#include "platform/console/text_screen.h"

namespace zap {

// Raised when no more keys can ever come: the terminal went away, standard
// input ended, or a test script ran out. main() ends the program cleanly.
class ConsoleClosed : public std::runtime_error {
public:
    ConsoleClosed() : std::runtime_error("console input ended") {}
};

inline constexpr int DEFAULT_SIXEL_LIMIT = 1000;

// What the display can hold while graphics is open.
struct PictureCaps {
    int columns = 0;  // terminal cells across
    int rows = 0;     // terminal cells down
    bool sixel = false;
    // Pixels of one cell as the terminal reported them; 0 when unknown.
    int cellWidth = 0;
    int cellHeight = 0;
    // Whether braille patterns show (else ASCII art), and whether colour does.
    bool braille = true;
    bool colour = false;
    // The largest Sixel image the terminal draws; xterm's default where it
    // has not said.
    int sixelLimitWidth = DEFAULT_SIXEL_LIMIT;
    int sixelLimitHeight = DEFAULT_SIXEL_LIMIT;

    // The window's size in pixels; 0 when unknown.
    long long pixelWidth() const { return static_cast<long long>(columns) * cellWidth; }
    long long pixelHeight() const { return static_cast<long long>(rows) * cellHeight; }
};

// Shows a picture in place of the text grid while graphics is open; the
// graphics layer implements it, the terminal driver calls it.
class PicturePresenter {
public:
    virtual ~PicturePresenter() = default;
    // Bytes that bring the terminal from the last frame to this one;
    // everything when repaintAll is set (first frame, resize, after a stop).
    virtual std::string terminalFrame(const PictureCaps& caps, bool repaintAll) = 0;
};

class ConsoleDriver {
public:
    virtual ~ConsoleDriver() = default;
    // Bring what the user sees up to date: the text grid, or the picture
    // when one is shown.
    virtual void present(const TextScreen& screen, PicturePresenter* picture) = 0;
    // The next key word. With wait false, returns nothing when none is there.
    // Throws ConsoleClosed at end of input.
    virtual std::optional<KeyWord> nextKey(bool wait) = 0;
    // Whether, and at what size, graphics can be shown; nothing when not.
    virtual std::optional<PictureCaps> pictureCaps() = 0;
    // The rows the next cleared screen has: TextScreen::ROWS, or SHORT_ROWS
    // on a terminal of 24 rows.
    virtual int textRows() { return TextScreen::ROWS; }
    // Whether the terminal reports the mouse; off unless a screen asks.
    virtual void reportMouse(bool) {}
    // The event of the KEY_MOUSE nextKey gave last; nothing from a driver
    // without a mouse.
    virtual std::optional<MouseEvent> takeMouseEvent() { return std::nullopt; }
};

}  // namespace zap

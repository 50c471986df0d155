#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/console_driver.h"
#include "platform/console/text_screen.h"

namespace zap {

// Works out the bytes that bring a terminal from what it shows to the model:
// only the cells that changed, then the cursor, with nothing but cursor
// position, erase display, SGR 0 and cursor show/hide. Draws on the normal
// screen and never sends a line end, so nothing scrolls; a screen taller
// than the terminal (made shorter while it showed) loses its bottom rows.
// Pure: the caller writes the bytes.
class TerminalRenderer {
public:
    // While picture is set, its frame takes the place of the text grid;
    // when it goes back to none the grid is repainted whole.
    std::string render(const TextScreen& screen, PicturePresenter* picture, const PictureCaps& caps);
    // What the terminal shows is unknown (resize, resumed, notice shown):
    // the next render repaints everything.
    void invalidate() { valid_ = false; }

    // What a cell holds is sent as this character: control characters and
    // bytes from 0x80 up never reach the terminal raw.
    static char visibleChar(char c);

    // What a cell shows on the terminal: its byte as visibleChar has it, or
    // the bytes of a multi-byte character when they are one well-formed
    // UTF-8 character one column wide; '?' otherwise, so the grid never
    // shifts and nothing but text reaches the terminal.
    struct Shown {
        std::array<char, 4> bytes{' '};
        std::uint8_t length = 1;
        bool operator==(const Shown&) const = default;
        std::string_view text() const { return {bytes.data(), length}; }
    };
    static Shown visibleCharacter(std::string_view cell);

private:
    // The screen's rows that the terminal has.
    std::string renderText(const TextScreen& screen, int terminalRows);

    std::array<std::array<Shown, TextScreen::COLUMNS>, TextScreen::ROWS> shown_{};
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
    bool valid_ = false;
    PicturePresenter* picture_ = nullptr;
};

}  // namespace zap

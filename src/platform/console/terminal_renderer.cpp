/*
 * Turns the text grid or a picture into terminal bytes, sending only what differs from the last
 * render. render picks between picture and grid, and renderText compares each cell, in the form
 * the terminal would show it, with shown_. That record and the kept cursor position hold only
 * while valid_ is set, so the returned bytes must all reach the terminal, in order, or invalidate
 * must be called.
 */
#include "platform/console/terminal_renderer.h"

#include <locale.h>

#include <algorithm>
#include <cwchar>

#include "platform/console/changed_runs.h"
#include "platform/console/utf8_sequence.h"

namespace zap {

namespace {

constexpr const char* HIDE_CURSOR = "\033[?25l";
constexpr const char* SHOW_CURSOR = "\033[?25h";
constexpr const char* CLEAR_ALL = "\033[0m\033[H\033[2J";
// Where the terminal's cursor is not known (after writing the last column).
constexpr int UNKNOWN = -1;

// Columns the character takes on a terminal, as the C library's UTF-8
// tables have it whatever the program's own locale; -1 for a control.
int columnsOf(char32_t character) {
    // Made once and kept. uselocale switches the calling thread only, and the previous locale is
    // put back before returning.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Without this locale no width is known, and visibleCharacter then shows '?' for every
    // multi-byte character.
    if (utf8 == static_cast<locale_t>(nullptr)) return -1;
    const locale_t previous = ::uselocale(utf8);
    const int columns = ::wcwidth(static_cast<wchar_t>(character));
    ::uselocale(previous);
    return columns;
}

}  // namespace

TerminalRenderer::Shown TerminalRenderer::visibleCharacter(std::string_view cell) {
    Shown shown;
    if (cell.size() == 1) {
        shown.bytes[0] = visibleChar(cell[0]);
        return shown;
    }
    const auto character = decodeUtf8(cell);
    // Wide characters (2 columns) and combining ones (0) fail the width test as well, since either
    // would shift the cells after them.
    if (!character || *character < 0x80 || columnsOf(*character) != 1) {
        shown.bytes[0] = '?';
        return shown;
    }
    cell.copy(shown.bytes.data(), cell.size());
    shown.length = static_cast<std::uint8_t>(cell.size());
    return shown;
}

char TerminalRenderer::visibleChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 || u >= 0x7F) ? '?' : c;
}

std::string TerminalRenderer::render(const TextScreen& screen, PicturePresenter* picture, const PictureCaps& caps) {
    if (picture != nullptr) {
        // A different picture repaints from a cleared screen; the same one, while still valid, may
        // build on its last frame.
        const bool repaintAll = picture != picture_ || !valid_;
        picture_ = picture;
        valid_ = true;
        std::string out;
        if (repaintAll) {
            out += HIDE_CURSOR;
            out += CLEAR_ALL;
        }
        out += picture->terminalFrame(caps, repaintAll);
        return out;
    }
    // The picture has overwritten the grid, so shown_ no longer tells what is on the screen.
    if (picture_ != nullptr) {
        picture_ = nullptr;
        valid_ = false;
    }
    return renderText(screen, caps.rows > 0 ? caps.rows : TextScreen::ROWS);
}

std::string TerminalRenderer::renderText(const TextScreen& screen, int terminalRows) {
    const int rows = std::min(screen.rows(), terminalRows);
    std::string out;
    bool hidden = false;
    int column = cursorColumn_;
    int row = cursorRow_;
    if (!valid_) {
        out += HIDE_CURSOR;
        out += CLEAR_ALL;
        hidden = true;
        // Matches the cleared screen: cells that are blank in the model then count as unchanged
        // and are not sent.
        for (auto& cells : shown_) cells.fill(Shown{});
        column = 1;
        row = 1;
        valid_ = true;
    }
    for (int r = 1; r <= rows; ++r) {
        auto& shownRow = shown_[static_cast<std::size_t>(r - 1)];
        auto differs = [&](int c) {
            // Compares the shown forms, so two different cells that both come out as '?' cause no
            // output.
            return visibleCharacter(screen.characterAt(c, r)) != shownRow[static_cast<std::size_t>(c - 1)];
        };
        // Runs come as 0-based indices, columns are 1-based: a run 4 to 6 fills columns 5 to 7 and
        // leaves the cursor at 8.
        forEachChangedRun(TextScreen::COLUMNS, [&](int index) { return differs(index + 1); }, [&](int first, int last) {
            const int c = first + 1;
            if (!hidden) {
                out += HIDE_CURSOR;
                hidden = true;
            }
            if (row != r || column != c) appendCursorPosition(out, c, r);
            for (int j = c; j <= last + 1; ++j) {
                const Shown shown = visibleCharacter(screen.characterAt(j, r));
                out += shown.text();
                shownRow[static_cast<std::size_t>(j - 1)] = shown;
            }
            row = r;
            // After the last column the terminal waits to wrap; move explicitly.
            column = last + 1 == TextScreen::COLUMNS ? UNKNOWN : last + 2;
        });
    }
    cursorColumn_ = screen.cursorColumn();
    // On a terminal with fewer rows the cursor stops at the last one drawn: row 25 becomes 24 when
    // 24 rows fit.
    cursorRow_ = std::min(screen.cursorRow(), rows);
    // With no cell changed and the cursor in place, nothing is added and the result is empty.
    if (hidden || row != cursorRow_ || column != cursorColumn_) appendCursorPosition(out, cursorColumn_, cursorRow_);
    if (hidden) out += SHOW_CURSOR;
    return out;
}

}  // namespace zap

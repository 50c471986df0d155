/*
 * Shows a list of key help lines as a paged screen over the current one, then restores what was
 * there. The caller's lines are first wrapped into a flat list of screen rows, so paging counts
 * rows rather than help lines and an entry may straddle two pages. Each accepted key moves the
 * index of the first row, and the next pass clamps it and redraws.
 */
#include "platform/console/key_help.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace zap {

namespace {

// Paging goes by scan code, so keypad 9 with Num Lock (0x4939) pages up just as PgUp (0x4900)
// does.
constexpr std::array<KeyBinding<HelpKey>, 3> HELP_KEY_TABLE{{
    {KeyMatch::Character, characterOf(KEY_ESC), HelpKey::Close, "closes this help"},
    {KeyMatch::ScanCode, KEY_PGUP, HelpKey::PageUp, "the keys before"},
    {KeyMatch::ScanCode, KEY_PGDN, HelpKey::PageDown, "more keys"},
}};

constexpr int FIRST_LINE_ROW = 4;
constexpr int KEYS_WIDTH = 18;
constexpr int LINE_WIDTH = TextScreen::COLUMNS - 1;

// A help line as the rows it takes: the keys, then the help, broken at a
// space onto rows under the help's column where it is longer than a row.
std::vector<std::string> rowsOf(const HelpLine& line) {
    std::string text = "  " + line.keys;
    if (static_cast<int>(text.size()) < KEYS_WIDTH) text.resize(KEYS_WIDTH, ' ');
    text += ' ';
    // Continuation rows line up under the help, unless the keys fill half the row or more; then
    // they fall back to column 19.
    const std::size_t indent = text.size() < static_cast<std::size_t>(LINE_WIDTH) / 2 ? text.size() : KEYS_WIDTH + 1;
    std::vector<std::string> rows;
    std::string_view rest = line.help;
    for (;;) {
        const std::size_t room = static_cast<std::size_t>(LINE_WIDTH) - text.size();
        if (rest.size() <= room) {
            rows.push_back(text + std::string(rest));
            return rows;
        }
        // A space exactly at room still counts, as the text before it just fills the row.
        std::size_t cut = rest.rfind(' ', room);
        // Without a usable space the word is split at room, so every pass consumes some text.
        if (cut == std::string_view::npos || cut == 0) cut = room;
        rows.push_back(text + std::string(rest.substr(0, cut)));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        text.assign(indent, ' ');
    }
}

void drawPage(std::string_view title, std::span<const std::string> rows, int first, int perPage) {
    clearScreen();
    // The precision bounds the read, as a string_view need not end in a null.
    printFormatted("\n\t\t\t%.*s - KEYS\n", static_cast<int>(std::min<std::size_t>(title.size(), 48)), title.data());
    for (int k = 0; k < perPage && first + k < static_cast<int>(rows.size()); ++k) {
        moveCursor(1, FIRST_LINE_ROW + k);
        printFormatted("%.*s", LINE_WIDTH, rows[static_cast<std::size_t>(first + k)].c_str());
    }
    moveCursor(1, screenRows());
    const bool more = static_cast<int>(rows.size()) > perPage;
    printFormatted(more ? "Esc closes this help - PgUp/PgDn for the other keys (%d of %d)" : "Esc closes this help",
                   first / std::max(perPage, 1) + 1, (static_cast<int>(rows.size()) + perPage - 1) / std::max(perPage, 1));
}

}  // namespace

const std::span<const KeyBinding<HelpKey>> HELP_KEYS{HELP_KEY_TABLE};

void showKeyHelp(std::string_view title, std::span<const HelpLine> lines) {
    const TextScreen screen = textScreen();
    std::vector<std::string> rows;
    for (const HelpLine& line : lines)
        for (std::string& row : rowsOf(line)) rows.push_back(std::move(row));
    int first = 0;
    for (;;) {
        clearScreen();
        // A row under the lines, and the closing line at the bottom.
        const int perPage = screenRows() - FIRST_LINE_ROW - 1;
        const int count = static_cast<int>(rows.size());
        // With 45 rows and 20 per page the last page starts at 44 / 20 * 20 = 40, so PgDn there
        // stays put.
        first = std::clamp(first, 0, std::max(0, (count - 1) / perPage * perPage));
        drawPage(title, rows, first, perPage);
        const KeyBinding<HelpKey>* entry = nullptr;
        // Keys outside the table are swallowed without a redraw.
        while ((entry = findKeyBinding(HELP_KEYS, readKey())) == nullptr) {
        }
        if (entry->action == HelpKey::Close) break;
        first += entry->action == HelpKey::PageDown ? perPage : -perPage;
    }
    textScreen().restore(screen);
}

}  // namespace zap

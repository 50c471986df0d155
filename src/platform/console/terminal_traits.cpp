/*
 * Works out whether the terminal can show braille and colour. currentTerminalTraits gathers the
 * locale's codeset and the environment variables, and terminalTraitsFor decides from its arguments
 * alone, so the rules can be tried without touching the process. Braille hangs on the codeset and
 * terminal name, colour on the variables.
 */
#include "platform/console/terminal_traits.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace zap {

namespace {

// Dashes, underscores and case are folded away: "utf-8" and "UTF_8" both become "UTF8".
bool isUtf8(std::string_view codeset) {
    std::string folded;
    for (const char c : codeset)
        if (c != '-' && c != '_') folded += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return folded == "UTF8";
}

bool hasText(const char* value) { return value != nullptr && *value != '\0'; }

// Terminal names whose terminals draw the eight ANSI colours.
constexpr std::string_view COLOUR_TERMINAL_PREFIXES[] = {"xterm", "screen", "tmux", "rxvt", "linux",
                                                          "konsole", "alacritty", "foot", "kitty", "putty"};

}  // namespace

TerminalTraits terminalTraitsFor(std::string_view codeset, const char* term, const char* colorTerm, const char* noColor) {
    TerminalTraits traits;
    const std::string_view name = term == nullptr ? std::string_view{} : std::string_view(term);
    // The Linux console's font has no braille patterns unless one is loaded.
    traits.braille = isUtf8(codeset) && name != "linux" && !name.starts_with("linux-");
    // Braille is settled by now, so this return gives up only colour; NO_COLOR and a dumb terminal
    // outrank COLORTERM.
    if (hasText(noColor) || name == "dumb") return traits;
    if (hasText(colorTerm) || name.find("color") != std::string_view::npos || name.find("256") != std::string_view::npos) {
        traits.colour = true;
        return traits;
    }
    for (const std::string_view prefix : COLOUR_TERMINAL_PREFIXES)
        if (name.starts_with(prefix)) traits.colour = true;
    return traits;
}

TerminalTraits currentTerminalTraits() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale call may overwrite the string the first one returned.
    const std::string previous = current != nullptr ? current : "C";
    const char* chosen = std::setlocale(LC_CTYPE, "");
    const std::string codeset = chosen != nullptr ? nl_langinfo(CODESET) : "ANSI_X3.4-1968";
    // Character classes and conversions elsewhere keep the locale they had.
    std::setlocale(LC_CTYPE, previous.c_str());
    return terminalTraitsFor(codeset, std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
}

}  // namespace zap

#pragma once

#include <string_view>

namespace zap {

// What the terminal can draw, as far as its locale and environment tell.
struct TerminalTraits {
    bool braille = true;
    bool colour = false;
    bool operator==(const TerminalTraits&) const = default;
};

// codeset as nl_langinfo(CODESET) names it; null variables are unset.
TerminalTraits terminalTraitsFor(std::string_view codeset, const char* term, const char* colorTerm, const char* noColor);

// From the locale the environment names and its terminal variables; the
// program's own locale is left as it was.
TerminalTraits currentTerminalTraits();

}  // namespace zap

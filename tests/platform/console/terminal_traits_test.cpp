/*
 * Checks terminalTraitsFor against a table of codeset names and terminal variables, each row
 * giving the expected pair of traits.
 */
#include <gtest/gtest.h>

#include "platform/console/terminal_traits.h"

namespace zap {
namespace {

TEST(TerminalTraits, BrailleNeedsUtf8AndNoLinuxConsoleColourFollowsTheUsualSigns) {
    // A null pointer stands for a variable that is not set. In traits the first flag is Braille,
    // the second colour.
    struct Case {
        const char* codeset;
        const char* term;
        const char* colorTerm;
        const char* noColor;
        TerminalTraits traits;
    };
    // Neighbouring rows show which input wins: "24bit" gives even a vt100 colour, a set noColor
    // takes it from xterm-256color, and a linux terminal loses Braille despite UTF-8 but keeps
    // colour.
    const Case cases[] = {
        {"UTF-8", "xterm-256color", nullptr, nullptr, {true, true}},
        {"utf8", "xterm", nullptr, nullptr, {true, true}},
        {"UTF-8", "tmux-256color", "truecolor", nullptr, {true, true}},
        {"UTF-8", "vt340", nullptr, nullptr, {true, false}},
        {"UTF-8", "vt100", "24bit", nullptr, {true, true}},
        {"UTF-8", "xterm-256color", nullptr, "1", {true, false}},
        {"UTF-8", "dumb", nullptr, nullptr, {true, false}},
        {"UTF-8", nullptr, nullptr, nullptr, {true, false}},
        {"ANSI_X3.4-1968", "xterm", nullptr, nullptr, {false, true}},
        {"ISO-8859-1", "xterm", nullptr, nullptr, {false, true}},
        {"ISO-8859-15", "vt220", nullptr, nullptr, {false, false}},
        {"UTF-8", "linux", nullptr, nullptr, {false, true}},
        {"UTF-8", "linux-16color", nullptr, nullptr, {false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminalTraitsFor(c.codeset, c.term, c.colorTerm, c.noColor), c.traits)
            << c.codeset << " " << (c.term ? c.term : "(no TERM)");
}

}  // namespace
}  // namespace zap

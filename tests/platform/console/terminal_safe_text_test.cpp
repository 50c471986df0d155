/*
 * Checks the escaping of text bound for a terminal: control bytes, ill-formed UTF-8 and characters
 * that reorder or break lines come out as visible \xNN with lowercase hex, one escape per byte.
 * Printable ASCII and other well-formed UTF-8 pass unchanged. A backslash is doubled, so an escape
 * in the output cannot be mistaken for text that was in the input.
 */
#include "platform/console/terminal_safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zap {
namespace {

TEST(TerminalSafeTextTest, EscapesWhatWouldSteerTheTerminalAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    // Literals such as "\x9b" "2J" are split because a hex escape takes in every hex digit after
    // it. The NUL case gives its length, 4, since a plain literal would end at the zero byte.
    const Case cases[] = {
        {"plain ASCII", "SAVE.DAT a-b_c", "SAVE.DAT a-b_c"},
        {"UTF-8 kept", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"OSC 0 title", "\x1b]0;owned\x07rest", "\\x1b]0;owned\\x07rest"},
        {"OSC 52 clipboard", "\x1b]52;c;aGk=\x1b\\", "\\x1b]52;c;aGk=\\x1b\\\\"},
        {"line feed, CR and tab", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 CSI as UTF-8", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {"C1 as a lone 8-bit byte", "\x9b" "2J", "\\x9b2J"},
        {"first character past C1 kept", "\xc2\xa0", "\xc2\xa0"},
        {"bidirectional override", "abc\xe2\x80\xae" "fdp.exe", "abc\\xe2\\x80\\xaefdp.exe"},
        {"line separator", "one\xe2\x80\xa8two", "one\\xe2\\x80\\xa8two"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"cut short at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
        {"cut short by ASCII", "\xe2\x82x", "\\xe2\\x82x"},
        {"backslash doubled", "C:\\x1b", "C:\\\\x1b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(terminalSafeText(c.bytes), c.shown) << c.name;
}

TEST(TerminalSafeTextTest, AppendsToWhatIsThere) {
    std::string out = "zapla: ";
    appendTerminalSafeText(out, "\x1b[2J");
    EXPECT_EQ(out, "zapla: \\x1b[2J");
}

}  // namespace
}  // namespace zap

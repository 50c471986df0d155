#pragma once

#include <string>
#include <string_view>

namespace zap {

// Bytes from data (a file name, an argument, a decoder's text) made safe to
// show on a terminal, where they could otherwise set its title, move its
// cursor or start a second line. Printable ASCII and well-formed UTF-8 stay
// as they are. Every other byte is written as \xHH (two lower-case hex
// digits): C0 controls and DEL, the bytes of a C1 control (U+0080..U+009F,
// so U+009B is \xc2\x9b), of a bidirectional or line-separating format
// character (U+061C, U+200E, U+200F, U+2028..U+202E, U+2066..U+2069), and
// each byte that is not part of a well-formed sequence (overlong forms,
// surrogates, past U+10FFFF, cut short). A backslash is written \\, so the
// result reads back to exactly the bytes given.
std::string terminalSafeText(std::string_view bytes);
void appendTerminalSafeText(std::string& out, std::string_view bytes);

}  // namespace zap

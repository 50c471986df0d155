#pragma once

#include <string>
#include <string_view>

namespace zap {

// Text from elsewhere (a decoder's annotation, a device's or driver's name,
// a library's message, in UTF-8) as the 80x25 screens show it, a cell being
// one byte: printable ASCII as it is, a backslash doubled, what
// terminalSafeText escapes (controls, C1, bidi, malformed bytes) as its
// \xHH, and each other character beyond ASCII as one '?'.
std::string singleByteText(std::string_view utf8);

}  // namespace zap

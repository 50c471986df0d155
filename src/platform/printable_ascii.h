#pragma once

#include <string>
#include <string_view>

namespace zap {

// Text that came from outside (a driver's or device's name, a library's
// message) as the 80x25 screens may show it: printable ASCII as it is, a
// backslash doubled, every other byte as \xHH. A screen cell holds one
// byte, so unlike terminalSafeText (for lines written to a terminal
// directly) no UTF-8 is kept whole.
std::string printableAscii(std::string_view text);

}  // namespace zap

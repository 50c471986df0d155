#pragma once

#include <string>
#include <string_view>

namespace zap {

// Text that came from outside (a driver's or device's name, a library's
// message) as it may go to a terminal: printable ASCII as it is, a
// backslash doubled, every other byte as \xHH. A name can then neither
// move the cursor nor change the terminal's state.
std::string printableAscii(std::string_view text);

}  // namespace zap

#include "platform/console/screen_text.h"

#include "platform/console/terminal_safe_text.h"

namespace zap {

std::string singleByteText(std::string_view utf8) {
    // What is left beyond ASCII after the escaping is whole, printable UTF-8.
    const std::string safe = terminalSafeText(utf8);
    std::string out;
    out.reserve(safe.size());
    for (const char c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) out += c;
        else if (byte >= 0xC0) out += '?';
    }
    return out;
}

}  // namespace zap

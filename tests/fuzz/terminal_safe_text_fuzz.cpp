// The terminal-safe escaping on any bytes: what comes out holds no control
// byte, no C1 control and no malformed UTF-8, and reads back to exactly the
// bytes that went in.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console/terminal_safe_text.h"
#include "platform/console/utf8_sequence.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    std::abort();
}

// The reader of the escaping: \\ and \xHH, everything else as it stands.
std::string unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 >= text.size()) std::abort();
        if (text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        if (text[i + 1] != 'x' || i + 3 >= text.size()) std::abort();
        bytes += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
        i += 3;
    }
    return bytes;
}

void expectShowable(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = zap::utf8SequenceLength(lead);
        if (length == 0 || at + length > text.size()) std::abort();
        const auto character = zap::decodeUtf8(text.substr(at, length));
        if (!character || *character < 0x20 || (*character >= 0x7F && *character <= 0x9F)) std::abort();
        at += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string shown = zap::terminalSafeText(bytes);
    expectShowable(shown);
    if (unescaped(shown) != bytes) std::abort();
    return 0;
}

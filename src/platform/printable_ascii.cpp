/*
 * Escapes text byte by byte, so a two-byte UTF-8 letter becomes two escapes.
 */
#include "platform/printable_ascii.h"

namespace zap {

std::string printableAscii(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            // High four bits first: byte 0x1B comes out as \x1b.
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
    return out;
}

}  // namespace zap

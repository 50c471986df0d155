/*
 * Produces one output byte per UTF-8 character: lead bytes become '?', continuation bytes are
 * dropped, controls become '?'.
 */
#include "platform/console/screen_text.h"

namespace zap {

std::string singleByteText(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) out += byte < 0x20 || byte == 0x7F ? '?' : c;
        else if (byte >= 0xC0) out += '?';
    }
    return out;
}

}  // namespace zap

/*
 * Converts between code points and UTF-8. decodeUtf8 learns from utf8SequenceLength how long the
 * sequence must be, gathers its bits and then checks the value; appendUtf8 goes the other way,
 * choosing the length by the value's range.
 */
#include "platform/console/utf8_sequence.h"

namespace zap {

std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::optional<char32_t> decodeUtf8(std::string_view sequence) {
    if (sequence.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(sequence[0]);
    const std::size_t length = utf8SequenceLength(lead);
    // The view must hold exactly one sequence: a cut-off one and one with bytes after it are both
    // refused.
    if (length == 0 || length != sequence.size()) return std::nullopt;
    if (length == 1) return lead;
    // The mask keeps the lead byte's payload: for E2 82 AC it is 0x7F >> 3 = 0x0F, so value goes
    // 0x2, 0x82, 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(sequence[i]);
        if (!isUtf8Continuation(byte)) return std::nullopt;
        value = (value << 6) | (byte & 0x3F);
    }
    // Indexed by length; a smaller value is an overlong form, such as E0 80 80, which the lead
    // byte alone does not reveal.
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace zap

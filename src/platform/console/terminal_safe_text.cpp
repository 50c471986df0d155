#include "platform/console/terminal_safe_text.h"

#include <algorithm>
#include <array>

#include "platform/console/utf8_sequence.h"

namespace zap {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Characters that are well formed yet steer the terminal or how it lays
// the line out: C0 controls, DEL and the C1 controls, and the format
// characters that reorder or break the text after them.
constexpr std::array<CodePointRange, 6> ESCAPED_CHARACTERS{{
    {0x00, 0x1F},
    {0x7F, 0x9F},
    {0x061C, 0x061C},
    {0x200E, 0x200F},
    {0x2028, 0x202E},
    {0x2066, 0x2069},
}};

bool escaped(char32_t c) {
    return std::any_of(ESCAPED_CHARACTERS.begin(), ESCAPED_CHARACTERS.end(),
                       [c](const CodePointRange& range) { return c >= range.first && c <= range.last; });
}

void appendEscapedByte(std::string& out, unsigned char byte) {
    constexpr char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0F];
}

}  // namespace

void appendTerminalSafeText(std::string& out, std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead == '\\') {
            out += "\\\\";
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(lead);
        const std::optional<char32_t> character =
            length == 0 || at + length > bytes.size() ? std::nullopt : decodeUtf8(bytes.substr(at, length));
        if (!character) {
            // Not the start of a whole character: this byte alone, and the
            // next one is looked at afresh.
            appendEscapedByte(out, lead);
            ++at;
            continue;
        }
        if (escaped(*character)) {
            for (std::size_t k = 0; k < length; ++k) appendEscapedByte(out, static_cast<unsigned char>(bytes[at + k]));
        } else {
            out.append(bytes.substr(at, length));
        }
        at += length;
    }
}

std::string terminalSafeText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    appendTerminalSafeText(out, bytes);
    return out;
}

}  // namespace zap

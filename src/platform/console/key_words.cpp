/*
 * Builds a character-to-scan-code table at compile time and answers lookups from it, so nothing is
 * computed or changed at run time. The header's keyWordForChar and altKeyWord shift the result
 * into the high byte of a key word.
 */
#include "platform/console/key_words.h"

#include <array>
#include <cctype>

namespace zap {

namespace {

// Scan codes by unshifted character; shifted characters share their key's code.
constexpr std::array<std::uint8_t, 128> makeScanTable() {
    std::array<std::uint8_t, 128> t{};
    const char* digits = "1234567890";
    // 0 comes last, as on the keyboard: '1' gets 0x02 and '0' gets 0x0B.
    for (int i = 0; i < 10; ++i) t[static_cast<unsigned char>(digits[i])] = static_cast<std::uint8_t>(0x02 + i);
    const char* row1 = "qwertyuiop";
    for (int i = 0; i < 10; ++i) t[static_cast<unsigned char>(row1[i])] = static_cast<std::uint8_t>(0x10 + i);
    const char* row2 = "asdfghjkl";
    for (int i = 0; i < 9; ++i) t[static_cast<unsigned char>(row2[i])] = static_cast<std::uint8_t>(0x1E + i);
    const char* row3 = "zxcvbnm";
    for (int i = 0; i < 7; ++i) t[static_cast<unsigned char>(row3[i])] = static_cast<std::uint8_t>(0x2C + i);
    t['-'] = 0x0C; t['='] = 0x0D; t['['] = 0x1A; t[']'] = 0x1B; t[';'] = 0x27; t['\''] = 0x28;
    t['`'] = 0x29; t['\\'] = 0x2B; t[','] = 0x33; t['.'] = 0x34; t['/'] = 0x35; t[' '] = 0x39;
    // Shifted characters keep the scan code of their key.
    const char* shifted = "!@#$%^&*()";
    const char* base = "1234567890";
    // Copies entries filled above, so the unshifted keys must be set first; '!' takes 0x02 from
    // '1'.
    for (int i = 0; i < 10; ++i) t[static_cast<unsigned char>(shifted[i])] = t[static_cast<unsigned char>(base[i])];
    t['_'] = t['-']; t['+'] = t['=']; t['{'] = t['[']; t['}'] = t[']']; t[':'] = t[';']; t['"'] = t['\''];
    t['~'] = t['`']; t['|'] = t['\\']; t['<'] = t[',']; t['>'] = t['.']; t['?'] = t['/'];
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c - 'a' + 'A')] = t[static_cast<std::size_t>(c)];
    t['\r'] = 0x1C; t['\x1b'] = 0x01; t['\b'] = 0x0E; t['\t'] = 0x0F;
    return t;
}

constexpr auto SCAN_CODES = makeScanTable();

}  // namespace

std::uint8_t scanCodeForChar(unsigned char c) {
    if (c < SCAN_CODES.size()) {
        // Must precede the Ctrl+letter rule: byte 8 gives Backspace's 0x0E, not H's 0x23, while
        // byte 3 has no entry and gives C's 0x2E.
        if (SCAN_CODES[c] != 0) return SCAN_CODES[c];
        // Ctrl+letter keeps the letter's key.
        if (c >= 1 && c <= 26) return SCAN_CODES[static_cast<std::size_t>('a' + c - 1)];
    }
    // Bytes from 0x80 up end here; console.cpp recognises UTF-8 bytes by this zero high byte.
    return 0;
}

}  // namespace zap

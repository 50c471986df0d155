#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zap {

// How many bytes the UTF-8 sequence this byte starts has: 1 for ASCII, 2..4
// for a lead byte, 0 for a byte no sequence starts with (a continuation
// byte, C0, C1, F5..FF).
std::size_t utf8SequenceLength(unsigned char lead);

inline bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character a whole, well-formed sequence encodes (no overlong forms, no
// surrogates, nothing past U+10FFFF); nothing otherwise.
std::optional<char32_t> decodeUtf8(std::string_view sequence);

// Appends the UTF-8 sequence of c.
void appendUtf8(std::string& out, char32_t c);

}  // namespace zap

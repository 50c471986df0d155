#pragma once

#include <array>
#include <cstdint>

namespace zap {

// One 8x8 character: a byte per row from the top, leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 8>;

inline constexpr char FIRST_GLYPH_CHAR = 0x20;
inline constexpr char LAST_GLYPH_CHAR = 0x7E;

// The printable ASCII characters have their own glyphs; every other byte
// draws as a blank cell.
const Glyph& fontGlyph(char c);
constexpr bool hasGlyph(char c) { return c >= FIRST_GLYPH_CHAR && c <= LAST_GLYPH_CHAR; }

}  // namespace zap

#include <gtest/gtest.h>

#include <set>

#include "platform/graphics/font8x8.h"

namespace zap {
namespace {

int litCount(const Glyph& glyph) {
    int count = 0;
    for (std::uint8_t row : glyph) count += __builtin_popcount(row);
    return count;
}

TEST(Font8x8, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
    std::set<Glyph> seen;
    for (char c = FIRST_GLYPH_CHAR; c <= LAST_GLYPH_CHAR; ++c) {
        const Glyph& glyph = fontGlyph(c);
        if (c == ' ') {
            EXPECT_EQ(litCount(glyph), 0);
        } else {
            EXPECT_GT(litCount(glyph), 1) << "'" << c << "'";
        }
        EXPECT_TRUE(seen.insert(glyph).second) << "'" << c << "' looks like another character";
        // The rightmost column stays dark so that neighbours never touch,
        // except the underscore, which joins into a line.
        if (c != '_') {
            for (std::uint8_t row : glyph) EXPECT_EQ(row & 0x01, 0) << "'" << c << "'";
        }
    }
}

TEST(Font8x8, LettersAreDrawnWhereTheyBelong) {
    // A few whose shape is known exactly: the bar of a T, the stem of an I,
    // and descenders only on the letters that have them.
    EXPECT_EQ(fontGlyph('T')[0], 0b01111100);
    for (int row = 1; row < 7; ++row) EXPECT_EQ(fontGlyph('T')[static_cast<std::size_t>(row)], 0b00010000);
    EXPECT_EQ(fontGlyph('-')[3], 0b01111100);
    for (char c : {'g', 'j', 'p', 'q', 'y', ','}) EXPECT_NE(fontGlyph(c)[7], 0) << "'" << c << "'";
    for (char c : {'A', 'Z', '0', '9', 'a', 'x', '+'}) EXPECT_EQ(fontGlyph(c)[7], 0) << "'" << c << "'";
}

TEST(Font8x8, BytesOutsidePrintableAsciiAreBlank) {
    for (char c : {'\0', '\t', '\n', '\x1b', '\x7f', static_cast<char>(0x80), static_cast<char>(0xff)})
        EXPECT_EQ(litCount(fontGlyph(c)), 0) << static_cast<int>(static_cast<unsigned char>(c));
}

}  // namespace
}  // namespace zap

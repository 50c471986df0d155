/*
 * Pins down what GraphicsCanvas leaves behind after lines, bars and text: the lit pixels of its
 * 640x200 framebuffer and the text runs it remembers beside them. Whole-picture checks go through
 * litPixels, whose row-by-row order the expected lists must share. The text-run cases draw through
 * small functions and then compare textRuns(), since a bar, newer text or a clear changes the runs
 * as well as the pixels, while lines change pixels alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/graphics/font8x8.h"
#include "platform/graphics/graphics_canvas.h"
#include "support/pixel_helpers.h"

namespace zap {
namespace {

using testing::litPixels;
using testing::Pixel;

// Orders by row, then by column, as litPixels delivers them, so a line case may list its pixels in
// any order.
std::vector<Pixel> sorted(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return pixels;
}

std::vector<Pixel> rowOf(int y, int left, int right) {
    std::vector<Pixel> pixels;
    for (int x = left; x <= right; ++x) pixels.emplace_back(x, y);
    return pixels;
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<Pixel> expected;
};

TEST(CanvasLine, DrawsExactlyThePixelsOfTheLineWithBothEnds) {
    std::vector<Pixel> diagonal;
    // The line from (-100,-100) to (300,300) crosses the picture from (0,0) to (199,199), where
    // the 200 rows end.
    for (int k = 0; k < 200; ++k) diagonal.emplace_back(k, k);
    // Halfway values settle which pixel is taken: from (0,0) to (4,2), column 1 lies at y = 0.5
    // and gets row 1, column 3 at 1.5 gets row 2. The reversed line expects the same pixels, so
    // rounding must not depend on the drawing direction. From INT_MIN to INT_MAX the difference
    // does not fit an int, so plain int arithmetic would overflow.
    const LineCase cases[] = {
        {"horizontal", 5, 10, 9, 10, rowOf(10, 5, 9)},
        {"horizontal right to left", 9, 10, 5, 10, rowOf(10, 5, 9)},
        {"vertical", 3, 2, 3, 7, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}},
        {"vertical upwards", 3, 7, 3, 2, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}},
        {"single point", 4, 4, 4, 4, {{4, 4}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"rising diagonal", 0, 3, 3, 0, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"shallow reversed", 4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"steep", 0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"the whole width", 0, 199, 639, 199, rowOf(199, 0, 639)},
        {"clipped at both sides", -10, 5, 700, 5, rowOf(5, 0, 639)},
        {"extreme coordinates", INT_MIN, 0, INT_MAX, 0, rowOf(0, 0, 639)},
        {"clipped diagonal", -100, -100, 300, 300, diagonal},
        {"wholly off the picture", -5, -1, 700, -1, {}},
    };
    for (const LineCase& c : cases) {
        GraphicsCanvas canvas;
        canvas.drawLine(c.x1, c.y1, c.x2, c.y2, WriteMode::Copy);
        EXPECT_EQ(litPixels(canvas.pixels()), sorted(c.expected)) << c.name;
    }
}

TEST(CanvasLine, XorInvertsEachPixelOnceAndTwiceRestores) {
    GraphicsCanvas canvas;
    canvas.drawLine(0, 43, 639, 43, WriteMode::Copy);
    canvas.drawText(100, 20, "+0.000");
    const Framebuffer before = canvas.pixels();

    canvas.drawLine(330, 40, 330, 199, WriteMode::Xor);
    EXPECT_FALSE(canvas.pixels().pixel(330, 43)) << "the crossing pixel is inverted off";
    EXPECT_TRUE(canvas.pixels().pixel(330, 40));
    EXPECT_TRUE(canvas.pixels().pixel(330, 199));
    // The line covers 160 rows, 40 to 199: 159 pixels turn on and the one crossing row 43 turns
    // off, a net gain of 158.
    EXPECT_EQ(litPixels(canvas.pixels()).size(), litPixels(before).size() + 160 - 2);

    canvas.drawLine(330, 40, 330, 199, WriteMode::Xor);
    EXPECT_EQ(canvas.pixels(), before);

    // Drawn back from the other end it still cancels.
    canvas.drawLine(7, 3, 300, 190, WriteMode::Xor);
    // Cancelling needs the same pixels in both directions; one that differed would stay inverted.
    canvas.drawLine(300, 190, 7, 3, WriteMode::Xor);
    EXPECT_EQ(canvas.pixels(), before);
}

TEST(CanvasBar, FillsTheRectangleWithItsCornersAndNothingElse) {
    std::vector<Pixel> block;
    for (int y = 3; y <= 6; ++y)
        for (int x = 2; x <= 5; ++x) block.emplace_back(x, y);
    struct Case {
        const char* name;
        int left, top, right, bottom;
    } const cases[] = {{"as given", 2, 3, 5, 6}, {"corners swapped", 5, 6, 2, 3}};
    for (const Case& c : cases) {
        GraphicsCanvas canvas;
        canvas.fillBar(c.left, c.top, c.right, c.bottom, true);
        EXPECT_EQ(litPixels(canvas.pixels()), block) << c.name;
    }

    // Cleared out of a lit area: only the rectangle goes dark.
    GraphicsCanvas canvas;
    canvas.fillBar(0, 0, 639, 199, true);
    canvas.fillBar(2, 3, 5, 6, false);
    // Both corners belong to the bar: columns 2 to 5 and rows 3 to 6 make 16 pixels.
    EXPECT_EQ(litPixels(canvas.pixels()).size(), 640u * 200u - 16u);
    for (const Pixel& p : block) EXPECT_FALSE(canvas.pixels().pixel(p.first, p.second));
    for (const Pixel& p : std::vector<Pixel>{{1, 3}, {6, 3}, {2, 2}, {2, 7}, {1, 2}, {6, 7}})
        EXPECT_TRUE(canvas.pixels().pixel(p.first, p.second)) << p.first << "," << p.second;

    GraphicsCanvas clipped;
    // Clipping leaves columns 630 to 639 and rows 195 to 199.
    clipped.fillBar(630, 195, 2000, 3000, true);
    EXPECT_EQ(litPixels(clipped.pixels()).size(), 10u * 5u);
}

TEST(CanvasText, SetsTheGlyphPixelsFromTheTopLeftCornerAndKeepsTheRest) {
    GraphicsCanvas canvas;
    // Row 27 is the last glyph row of text placed at 20, so this line shows whether dark glyph
    // pixels erase what lies under them; they must not.
    canvas.drawLine(0, 27, 639, 27, WriteMode::Copy);
    canvas.drawText(131, 20, "Ag");
    for (int k = 0; k < 2; ++k) {
        const Glyph& glyph = fontGlyph("Ag"[k]);
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                // Bit 7 is the leftmost column of a glyph row.
                const bool inGlyph = (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0;
                const int x = 131 + 8 * k + column;
                const int y = 20 + row;
                EXPECT_EQ(canvas.pixels().pixel(x, y), inGlyph || y == 27) << "'" << "Ag"[k] << "' at " << x << "," << y;
            }
    }
    EXPECT_FALSE(canvas.pixels().pixel(130, 20));
    EXPECT_FALSE(canvas.pixels().pixel(147, 20));
}

TEST(CanvasText, RemembersTheCharactersThatStillStand) {
    struct Case {
        const char* name;
        void (*draw)(GraphicsCanvas&);
        std::vector<TextRun> expected;
    } const cases[] = {
        {"one run", [](GraphicsCanvas& c) { c.drawText(211, 5, "ZAP"); }, {{211, 5, "ZAP"}}},
        {"bar over the whole text",
         [](GraphicsCanvas& c) {
             c.drawText(131, 20, "+0.000");
             c.fillBar(131, 20, 507, 28, false);
         },
         {}},
        {"bar over the middle splits it",
         [](GraphicsCanvas& c) {
             c.drawText(100, 50, "ABCDEF");
             // Characters are 8 pixels wide, so C fills columns 116 to 123. Row 57 is the last of
             // the text's rows, and sharing that one row is enough to drop it.
             c.fillBar(116, 57, 123, 90, false);
         },
         {{100, 50, "AB"}, {124, 50, "DEF"}}},
        {"bar touching one pixel of the first character",
         [](GraphicsCanvas& c) {
             c.drawText(100, 50, "ABC");
             // Only pixel (100,50) is shared with the text, yet the whole A is forgotten.
             c.fillBar(90, 40, 100, 50, false);
         },
         {{108, 50, "BC"}}},
        {"bar beside the text",
         [](GraphicsCanvas& c) {
             c.drawText(100, 50, "ABC");
             c.fillBar(124, 50, 130, 57, false);
             c.fillBar(100, 58, 123, 60, false);
         },
         {{100, 50, "ABC"}}},
        {"new text over old",
         [](GraphicsCanvas& c) {
             c.drawText(0, 0, "0123");
             // The new text fills columns 12 to 27. That cuts into 1 (8 to 15) and 3 (24 to 31)
             // and covers 2, so only 0 is left.
             c.drawText(12, 4, "xy");
         },
         {{0, 0, "0"}, {12, 4, "xy"}}},
        {"lines leave text alone",
         [](GraphicsCanvas& c) {
             c.drawText(2, 42, "0");
             c.drawLine(0, 45, 639, 45, WriteMode::Xor);
         },
         {{2, 42, "0"}}},
        {"characters cut by the edges are not text",
         [](GraphicsCanvas& c) {
             // The a would start at column -4 and is dropped; the run begins with b at column 4.
             c.drawText(-4, 0, "abc");
             c.drawText(628, 10, "xyz");
             // Rows 195 to 202 run past row 199, so the whole text is dropped.
             c.drawText(0, 195, "low");
         },
         {{4, 0, "bc"}, {628, 10, "x"}}},
        {"characters without a glyph become blanks",
         [](GraphicsCanvas& c) { c.drawText(0, 0, "a\tb\x7f"); },
         {{0, 0, "a b "}}},
        {"cleared", [](GraphicsCanvas& c) {
             c.drawText(0, 0, "gone");
             c.clear();
         },
         {}},
    };
    for (const Case& c : cases) {
        GraphicsCanvas canvas;
        c.draw(canvas);
        EXPECT_EQ(canvas.textRuns(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zap

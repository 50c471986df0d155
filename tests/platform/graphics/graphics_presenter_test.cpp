/*
 * Checks the byte stream that shows a 640x200 canvas on a terminal, as Braille cells, ASCII art or
 * a Sixel image. terminalFrame picks the form from the terminal's capabilities, remembers what it
 * last sent and returns only the difference, or an empty string if nothing changed. A full frame
 * comes when the second argument is true, when the size changes or after forgetFrame. Most tests
 * compare the exact bytes, while the Sixel ones decode the image back into a framebuffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/braille_picture.h"
#include "platform/graphics/graphics_presenter.h"
#include "platform/graphics/sixel_picture.h"
#include "support/sixel_reader.h"

namespace zap {
namespace {

// Resets the attributes, hides the cursor and clears the screen. A frame that begins with this is
// a full repaint, and an update must not contain it.
constexpr const char* START = "\x1b[0m\x1b[?25l\x1b[2J";

// Paints a Sixel image of two colour registers, 0 dark and 1 lit, into a
// framebuffer, the way a terminal would.
Framebuffer decodeSixel(const std::string& image, Framebuffer pixels = {}) {
    // Searching backwards from the q for the introducer must end at index 0: the image starts with
    // it, and nothing comes before.
    EXPECT_EQ(image.rfind("\x1bP", image.find('q')), 0u);
    testing::readSixel(
        image, [](testing::SixelRaster) {},
        [&](int x, int y, int colour) {
            EXPECT_TRUE(Framebuffer::contains(x, y)) << x << "," << y;
            // Pixels the image does not paint keep the value they had in the framebuffer passed
            // in, as they would on a real screen.
            pixels.setPixel(x, y, colour == 1);
        });
    return pixels;
}

class PresenterTest : public ::testing::Test {
protected:
    GraphicsCanvas canvas;
    // Must be declared after the canvas it is built from, since members are constructed in order.
    // What a test draws later still shows in the next frame.
    GraphicsPresenter presenter{canvas};
};

TEST_F(PresenterTest, PaintsTheBrailleCellsThroughCursorPositionsOnly) {
    canvas.drawLine(0, 0, 0, 0, WriteMode::Copy);
    canvas.drawLine(639, 199, 639, 199, WriteMode::Copy);
    // Cursor positions give the row first and count from 1. Pixel (0,0) is dot 1 of the first cell
    // and (639,199) dot 8 of the last.
    EXPECT_EQ(presenter.terminalFrame({80, 25, false}, true),
              std::string(START) + "\x1b[1;1H\u2801" + "\x1b[25;80H\u2880");
}

TEST_F(PresenterTest, CentresThePictureInALargerTerminal) {
    canvas.drawLine(0, 0, 0, 0, WriteMode::Copy);
    struct Case {
        PictureCaps caps;
        // Half the spare room, rounded down, goes before the picture. At 100x30 there are 20 spare
        // columns and 5 spare rows, so it starts at column 11 and row 3.
        const char* position;
    } const cases[] = {
        {{100, 30, false}, "\x1b[3;11H"},   // 80x25 cells
        {{200, 60, false}, "\x1b[6;21H"},   // 160x50
        {{321, 51, false}, "\x1b[1;1H"},    // 320x50
    };
    for (const Case& c : cases) {
        const std::string frame = presenter.terminalFrame(c.caps, true);
        EXPECT_EQ(frame.substr(std::string(START).size(), std::string(c.position).size()), c.position)
            << c.caps.columns << "x" << c.caps.rows;
    }
}

TEST_F(PresenterTest, SendsOnlyTheCellsThatChanged) {
    const PictureCaps caps{160, 50, false};
    canvas.drawText(16, 8, "AB");
    presenter.terminalFrame(caps, true);
    EXPECT_EQ(presenter.terminalFrame(caps, false), "");

    // At this size a cell covers 4x4 pixels, so x 40 to 47 at y 100 are cells 10 and 11 of row 25,
    // counted from 0, with their two top dots raised.
    canvas.drawLine(40, 100, 47, 100, WriteMode::Copy);
    EXPECT_EQ(presenter.terminalFrame(caps, false), "\x1b[26;11H\u2809\u2809");

    // A short unchanged gap is sent again instead of jumping over it.
    canvas.drawLine(40, 120, 40, 120, WriteMode::Copy);
    // These are cells 10 and 14. The three blanks between them cost three bytes, while a new
    // cursor position would take eight.
    canvas.drawLine(56, 120, 56, 120, WriteMode::Copy);
    EXPECT_EQ(presenter.terminalFrame(caps, false), "\x1b[31;11H\u2801   \u2801");

    // The bar covers more cells than two, but only those that held A and B look different, so only
    // they are sent, as blanks.
    canvas.fillBar(16, 8, 31, 15, false);
    EXPECT_EQ(presenter.terminalFrame(caps, false), "\x1b[4;6H  ");

    // Everything again on request, and when the terminal's size changes.
    EXPECT_EQ(presenter.terminalFrame(caps, true).rfind(START, 0), 0u);
    // One more column leaves the picture's fold and place as they were, yet the frame is sent in
    // full.
    EXPECT_EQ(presenter.terminalFrame({161, 50, false}, false).rfind(START, 0), 0u);
    presenter.forgetFrame();
    EXPECT_EQ(presenter.terminalFrame({161, 50, false}, false).rfind(START, 0), 0u);
}

// A line feed on the last row would scroll the picture. The sizes cover three Braille folds, a
// Sixel image and the message for a terminal that is too small.
TEST_F(PresenterTest, NeverEndsALine) {
    for (int y = 0; y < 200; y += 3) canvas.drawLine(0, y, 639, 199 - y, WriteMode::Copy);
    canvas.drawText(0, 192, "bottom row text reaching the very last column of the picture...............");
    for (const PictureCaps caps : {PictureCaps{80, 25, false}, PictureCaps{160, 50, false}, PictureCaps{320, 50, false},
                                   PictureCaps{80, 25, true}, PictureCaps{20, 5, false}}) {
        const std::string frame = presenter.terminalFrame(caps, true);
        EXPECT_EQ(frame.find_first_of("\r\n"), std::string::npos) << caps.columns << "x" << caps.rows;
    }
}

TEST_F(PresenterTest, SendsOneExactSixelImageWhereTheTerminalDrawsSixel) {
    const PictureCaps caps{80, 25, true};
    canvas.drawText(211, 5, "ZAP LOGIC ANALYZER - TIMING");
    canvas.drawLine(20, 43, 637, 43, WriteMode::Copy);
    canvas.drawLine(330, 40, 330, 199, WriteMode::Xor);
    canvas.drawLine(639, 198, 639, 199, WriteMode::Copy);

    const std::string frame = presenter.terminalFrame(caps, true);
    const std::string prefix = std::string(START) + "\x1b[1;1H";
    ASSERT_EQ(frame.rfind(prefix, 0), 0u);
    EXPECT_EQ(decodeSixel(frame.substr(prefix.size())), canvas.pixels());
    EXPECT_EQ(presenter.terminalFrame(caps, false), "") << "nothing changed";

    // Drawing the same line again with Xor takes it out and restores the pixel where it crossed
    // the horizontal one.
    canvas.drawLine(330, 40, 330, 199, WriteMode::Xor);
    const std::string update = presenter.terminalFrame(caps, false);
    // A Sixel update is the whole image again, but without clearing the screen first. The 6
    // skipped below is the length of the cursor position.
    ASSERT_EQ(update.rfind("\x1b[1;1H\x1bP", 0), 0u);
    EXPECT_EQ(decodeSixel(update.substr(6)), canvas.pixels());
}

TEST_F(PresenterTest, SixelPaintsBothColoursSoTheOldImageIsCovered) {
    Framebuffer lit;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) lit.setPixel(x, y, (x + y) % 3 == 0);
    // Painted over the inverse picture, every pixel must come out right.
    Framebuffer inverse;
    // Every pixel starts out wrong, so one that the image leaves out, dark ones included, shows up
    // in the comparison.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) inverse.setPixel(x, y, !lit.pixel(x, y));
    const std::string image = sixelPicture(lit);
    EXPECT_EQ(decodeSixel(image, inverse), lit);
    EXPECT_NE(image.find("\"1;1;640;200"), std::string::npos);
    EXPECT_LT(sixelPicture(Framebuffer{}).size(), 600u) << "runs are sent as repeats";
}

TEST_F(PresenterTest, AsksForALargerTerminalWhenEvenTheSmallestPictureDoesNotFit) {
    const std::string frame = presenter.terminalFrame({40, 10, false}, true);
    EXPECT_EQ(frame.rfind(START, 0), 0u);
    EXPECT_NE(frame.find("80x24"), std::string::npos);
    // What is left after the prefix and a cursor position is the message, which must fit in 40
    // columns to stay on one line.
    EXPECT_LE(frame.size() - std::string(START).size() - std::string("\x1b[1;1H").size(), 40u);
    EXPECT_EQ(presenter.terminalFrame({40, 10, false}, false), "");
    canvas.drawLine(0, 0, 0, 0, WriteMode::Copy);
    // The size has changed, so a full frame comes without being asked for, and its clearing
    // removes the message.
    EXPECT_EQ(presenter.terminalFrame({80, 25, false}, false), std::string(START) + "\x1b[1;1H\u2801");
}

TEST(SixelFit, TheFixedPictureShrinksToASmallerWindowOrFallsBackToBraille) {
    struct Case {
        const char* what;
        PictureCaps caps;
        SixelFit fit;
    };
    auto sixel = [](int columns, int rows, int cellWidth, int cellHeight) {
        PictureCaps caps{columns, rows, true};
        caps.cellWidth = cellWidth;
        caps.cellHeight = cellHeight;
        return caps;
    };
    auto limited = [](PictureCaps caps, int width, int height) {
        caps.sixelLimitWidth = width;
        caps.sixelLimitHeight = height;
        return caps;
    };
    // The picture keeps its 640:200 shape and takes the tighter of the window and the image limit:
    // 80 cells of 6 pixels give 480x150, and a limit of 400 gives 400x125. Exactly half size is
    // still accepted, anything less is not. Sizes of zero or below count as not told, and the huge
    // cells would overflow an int if multiplied as one.
    const Case cases[] = {
        {"size not told", PictureCaps{80, 25, true}, {true, 640, 200}},
        {"large enough", sixel(80, 25, 8, 16), {true, 640, 200}},
        {"xterm -ti vt340 at 80x25: 484 pixels across", sixel(80, 25, 6, 13), {true, 480, 150}},
        {"short window", sixel(120, 25, 10, 6), {true, 480, 150}},
        {"below half size", sixel(80, 25, 3, 6), {}},
        {"no Sixel", PictureCaps{80, 25, false}, {}},
        {"too few cells", sixel(79, 25, 10, 20), {}},
        {"cells of 2147483647 pixels", sixel(80, 25, 2147483647, 2147483647), {true, 640, 200}},
        {"largest image 320x200", limited(sixel(80, 25, 8, 16), 320, 200), {true, 320, 100}},
        {"largest image below half the height", limited(sixel(80, 25, 8, 16), 1000, 90), {}},
        {"largest image not a size", limited(sixel(80, 25, 8, 16), 0, -5), {true, 640, 200}},
        {"largest image and window both small", limited(sixel(80, 25, 6, 13), 400, 1000), {true, 400, 125}},
    };
    for (const Case& c : cases) EXPECT_EQ(sixelFitFor(c.caps), c.fit) << c.what;
}

TEST_F(PresenterTest, TheShrunkSixelKeepsEveryLineInsideTheWindow) {
    PictureCaps caps{80, 25, true};
    caps.cellWidth = 6;
    caps.cellHeight = 13;
    // The traces lie 4 and 6 pixels apart, which shrinks to 3 and 4.5 rows, so each must survive
    // without merging into its neighbour.
    for (int channel = 0; channel < 5; ++channel) {
        canvas.drawLine(20, 43 + 10 * channel, 300, 43 + 10 * channel, WriteMode::Copy);
        canvas.drawLine(302, 47 + 10 * channel, 637, 47 + 10 * channel, WriteMode::Copy);
    }
    canvas.drawLine(330, 40, 330, 199, WriteMode::Copy);
    const std::string frame = presenter.terminalFrame(caps, true);
    const std::string prefix = std::string(START) + "\x1b[1;1H";
    ASSERT_EQ(frame.rfind(prefix, 0), 0u);
    EXPECT_NE(frame.find("\"1;1;480;150#"), std::string::npos);
    const Framebuffer shown = decodeSixel(frame.substr(prefix.size()));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (shown.pixel(x, y)) {
                ASSERT_TRUE(x < 480 && y < 150) << x << "," << y;
            }
    // Each of the ten trace lines is still a row of its own, and so is the cursor's column.
    int rows = 0;
    // Column 100 stands for x 133, within the left lines, and column 400 for x 533, within the
    // right ones. Each row counts once, so five of each give ten.
    for (int y = 0; y < 150; ++y) rows += shown.pixel(100, y) || shown.pixel(400, y) ? 1 : 0;
    EXPECT_EQ(rows, 10);
    int cursorPixels = 0;
    // 330 scales to 247.5, so the cursor may land on either side. The fullest of three columns is
    // taken, and its 159 pixels of height must come to at least 118.
    for (int x = 330 * 480 / 640 - 1; x <= 330 * 480 / 640 + 1; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 150; ++y) inColumn += shown.pixel(x, y) ? 1 : 0;
        cursorPixels = std::max(cursorPixels, inColumn);
    }
    EXPECT_GE(cursorPixels, (199 - 40) * 150 / 200 - 1);
}

TEST(AsciiArt, BrailleCellsAsUnderscoresDashesAndBars) {
    struct Case {
        std::uint8_t dots;
        char32_t ascii;
    };
    // Dots in the upper two rows alone give a dash, in the lower two alone an underscore, and in
    // both halves a bar. So 0x12, the second row, is a dash and 0x24, the third, an underscore.
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'-'}, {0x09, U'-'}, {0x12, U'-'}, {0x40, U'_'}, {0xC0, U'_'}, {0x24, U'_'},
        {0x07, U'|'},  // three dots down the left column
        {0xB8, U'|'},  // the right column
        {0x41, U'|'},  // both halves: a level changes in the cell
    };
    for (const Case& c : cases) EXPECT_EQ(asciiArtFor(BRAILLE_BLANK + c.dots), c.ascii) << int{c.dots};
    // Characters that are not Braille cells pass through, which keeps the labels readable.
    EXPECT_EQ(asciiArtFor(U'A'), U'A');
    EXPECT_EQ(asciiArtFor(U' '), U' ');
}

TEST_F(PresenterTest, WithoutBrailleTheSamePictureComesAsAsciiArt) {
    canvas.drawText(16, 8, "AB");
    canvas.drawLine(20, 43, 637, 43, WriteMode::Copy);
    canvas.drawLine(330, 40, 330, 199, WriteMode::Copy);
    for (const PictureCaps size : {PictureCaps{80, 25, false}, PictureCaps{160, 50, false}}) {
        PictureCaps caps = size;
        // Braille is on unless switched off, as the other tests rely on, so it has to be cleared
        // in a copy.
        caps.braille = false;
        const std::string frame = presenter.terminalFrame(caps, true);
        // The cast matters where char is signed: a byte from 0x80 up would be negative there and
        // pass the comparison.
        for (const char c : frame) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << caps.columns;
        EXPECT_NE(frame.find("AB"), std::string::npos);
        EXPECT_NE(frame.find('|'), std::string::npos);
        EXPECT_NE(frame.find_first_of("-_"), std::string::npos);
    }
}

}  // namespace
}  // namespace zap

/*
 * Runs the drawing calls end to end against a scripted console: a test sets what terminal the
 * console has, opens graphics with initgraph, draws, and reads back single pixels, graphresult and
 * the count of pictures presented. Graphics state is global, so the fixture resets it before and
 * after each test. Reading graphresult also clears it, so only the first read after a call sees
 * that call's code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/pixel_helpers.h"
#include "platform/console/console.h"
#include "support/scripted_console.h"
#include "platform/graphics/font8x8.h"
#include "platform/graphics/graphics.h"

namespace zap {
namespace {

using testing::litPixels;

class GraphicsTest : public ::testing::Test {
protected:
    GraphicsTest() {
        resetGraphicsForTests();
        console.setPictureCaps(PictureCaps{80, 25, false});
    }
    ~GraphicsTest() override { resetGraphicsForTests(); }

    // What the view does to open graphics; returns graphresult.
    int open() {
        // initgraph takes both numbers by pointer, so they need variables. The read below uses up
        // the result, so callers work from the returned value.
        std::int16_t driver = CGA_DRIVER_NUMBER;
        std::int16_t mode = CGA_HIGH_MODE;
        initgraph(&driver, &mode, "");
        return graphresult();
    }

    ScriptedConsole console;
};

TEST_F(GraphicsTest, RegistersOnlyTheLinkedInDriver) {
    EXPECT_GE(registerbgidriver(&CGA_DRIVER_IMAGE), 0);
    EXPECT_EQ(graphresult(), GRAPHICS_OK);
    const char notADriver[16] = "CGA";
    // A null pointer and a buffer that merely spells the driver's name are both refused, in the
    // return value as well as in graphresult.
    for (const void* image : {static_cast<const void*>(nullptr), static_cast<const void*>(notADriver)}) {
        EXPECT_LT(registerbgidriver(image), 0);
        EXPECT_LT(graphresult(), 0);
    }
}

TEST_F(GraphicsTest, OpensWhenTheTerminalCanShowThePicture) {
    for (const PictureCaps caps : {PictureCaps{80, 25, false}, PictureCaps{160, 50, false}, PictureCaps{80, 25, true}}) {
        console.setPictureCaps(caps);
        ASSERT_EQ(open(), GRAPHICS_OK) << caps.columns << "x" << caps.rows;
        EXPECT_TRUE(graphicsOpen());
        EXPECT_NE(shownPicture(), nullptr);
        closegraph();
    }
}

TEST_F(GraphicsTest, FailsWithANegativeCodeWhenItCannotOpen) {
    // The sizes sit just under the limit: 79 columns is one short of 80, and 23 rows one short of
    // the 24 named in the error message. The driver and mode cases keep a terminal that would do,
    // so only the number can be the cause.
    struct Case {
        const char* name;
        std::optional<PictureCaps> caps;
        std::int16_t driver;
        std::int16_t mode;
        int code;
    } const cases[] = {
        {"no terminal", std::nullopt, 1, 4, GRAPHICS_NOT_DETECTED},
        {"too narrow", PictureCaps{79, 25, false}, 1, 4, GRAPHICS_DISPLAY_TOO_SMALL},
        {"too short", PictureCaps{80, 23, false}, 1, 4, GRAPHICS_DISPLAY_TOO_SMALL},
        {"too small for Sixel as well", PictureCaps{40, 12, true}, 1, 4, GRAPHICS_DISPLAY_TOO_SMALL},
        {"another driver", PictureCaps{80, 25, false}, 2, 4, GRAPHICS_INVALID_DRIVER},
        {"driver detection", PictureCaps{80, 25, false}, 0, 4, GRAPHICS_INVALID_DRIVER},
        {"another mode", PictureCaps{80, 25, false}, 1, 3, GRAPHICS_INVALID_MODE},
    };
    for (const Case& c : cases) {
        console.setPictureCaps(c.caps);
        std::int16_t driver = c.driver;
        std::int16_t mode = c.mode;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), c.code) << c.name;
        EXPECT_LT(c.code, 0);
        EXPECT_EQ(graphresult(), GRAPHICS_OK) << c.name << ": reading the result resets it";
        EXPECT_FALSE(graphicsOpen()) << c.name;
        EXPECT_EQ(shownPicture(), nullptr) << c.name;
    }

    setConsoleDriver(nullptr);
    EXPECT_EQ(open(), GRAPHICS_NOT_DETECTED) << "no console driver at all";
    setConsoleDriver(&console);
}

TEST_F(GraphicsTest, EveryErrorCodeHasItsOwnMessage) {
    // insert gives false in second for a text already in the set, so two codes sharing a message
    // fail. -77 is none of the named codes and still needs its own text.
    std::set<std::string> messages;
    for (int code : {GRAPHICS_OK, GRAPHICS_NOT_INITIALIZED, GRAPHICS_NOT_DETECTED, GRAPHICS_INVALID_DRIVER,
                     GRAPHICS_INVALID_MODE, GRAPHICS_ERROR, GRAPHICS_DISPLAY_TOO_SMALL, -77}) {
        const char* message = grapherrormsg(code);
        ASSERT_NE(message, nullptr);
        EXPECT_GT(std::strlen(message), 5u) << code;
        EXPECT_TRUE(messages.insert(message).second) << code;
    }
    EXPECT_NE(std::string(grapherrormsg(GRAPHICS_DISPLAY_TOO_SMALL)).find("80x24"), std::string::npos);
}

TEST_F(GraphicsTest, OpeningClearsThePictureAndRestoresTheDefaults) {
    ASSERT_EQ(open(), GRAPHICS_OK);
    // These settings and the line are leftovers that the second open has to wipe, with no
    // closegraph in between.
    setwritemode(XOR_PUT);
    setfillstyle(EMPTY_FILL, 0);
    line(0, 0, 639, 199);
    ASSERT_EQ(open(), GRAPHICS_OK);
    EXPECT_TRUE(litPixels(graphicsCanvas().pixels()).empty());

    // Copy mode: drawing a line twice leaves it lit. Solid fill in colour 1.
    line(10, 10, 20, 10);
    line(10, 10, 20, 10);
    EXPECT_TRUE(graphicsPixel(10, 10));
    EXPECT_TRUE(graphicsPixel(20, 10));
    // Under the earlier empty fill in colour 0 this bar would leave the pixels dark. Both corners
    // belong to it: x 0 to 3, y 100 to 101.
    bar(0, 100, 3, 101);
    EXPECT_TRUE(graphicsPixel(0, 100));
    EXPECT_TRUE(graphicsPixel(3, 101));
}

TEST_F(GraphicsTest, DrawsUnderTheWriteModeAndFillStyleSet) {
    ASSERT_EQ(open(), GRAPHICS_OK);
    line(0, 43, 639, 43);
    setwritemode(XOR_PUT);
    // The lines cross at (330, 43): XOR turns that lit pixel off and the dark one below it on, and
    // drawing the same line again puts both back.
    line(330, 40, 330, 199);
    EXPECT_FALSE(graphicsPixel(330, 43));
    EXPECT_TRUE(graphicsPixel(330, 44));
    line(330, 40, 330, 199);
    EXPECT_TRUE(graphicsPixel(330, 43));
    EXPECT_FALSE(graphicsPixel(330, 44));
    setwritemode(7);  // not a mode: XOR stays
    // Drawing one dark pixel twice tells the modes apart: XOR gives lit, then dark, while copy
    // would leave it lit.
    line(330, 40, 330, 40);
    EXPECT_TRUE(graphicsPixel(330, 40));
    line(330, 40, 330, 40);
    EXPECT_FALSE(graphicsPixel(330, 40));

    // The view's bar: empty fill in colour 0 clears the rectangle, corners included.
    setwritemode(COPY_PUT);
    setfillstyle(EMPTY_FILL, 0);
    bar(100, 40, 200, 45);
    for (int x = 98; x <= 202; ++x) EXPECT_EQ(graphicsPixel(x, 43), x < 100 || x > 200) << x;

    setfillstyle(9, 1);
    EXPECT_EQ(graphresult(), GRAPHICS_ERROR);
    // The line at y = 43 left this pixel lit, and a solid fill in colour 1 would keep it so; the
    // empty fill makes it dark.
    bar(300, 43, 301, 43);
    EXPECT_FALSE(graphicsPixel(300, 43)) << "a refused pattern keeps the empty fill";

    cleardevice();
    EXPECT_TRUE(litPixels(graphicsCanvas().pixels()).empty());
}

TEST_F(GraphicsTest, MeasuresAndPlacesTextByItsTopLeftCorner) {
    // Each character is 8 pixels wide: 27 characters give 216 and 47 give 376. Measuring works
    // before graphics is open.
    EXPECT_EQ(textwidth("ZAP LOGIC ANALYZER - TIMING"), 216);
    EXPECT_EQ(textwidth("   +0     +0.000     001f   0000 0000 0001 1111"), 376);
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textheight("ZAP"), 8);

    ASSERT_EQ(open(), GRAPHICS_OK);
    outtextxy(211, 5, "Z");
    const Glyph& z = fontGlyph('Z');
    // Bit 0x80 is a glyph row's leftmost pixel, so column 7 tests 0x01. Dark pixels are compared
    // as well as lit ones.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(graphicsPixel(211 + column, 5 + row), (z[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0);
    EXPECT_EQ(graphicsCanvas().textRuns().size(), 1u);
}

TEST_F(GraphicsTest, ClosingGivesBackTheTextScreenUntouched) {
    printFormatted("\t\t\tZAP MAIN MENU\n F6 timing\n");
    const std::string before = textScreen().text();

    ASSERT_EQ(open(), GRAPHICS_OK);
    outtextxy(0, 0, "drawing");
    line(0, 100, 639, 100);
    presentConsole();
    EXPECT_EQ(console.picturePresentCount(), 1) << "the terminal shows the picture while graphics is open";
    closegraph();

    EXPECT_FALSE(graphicsOpen());
    EXPECT_EQ(shownPicture(), nullptr);
    EXPECT_EQ(textScreen().text(), before);
    presentConsole();
    EXPECT_EQ(console.picturePresentCount(), 1);
    EXPECT_TRUE(graphicsPixel(5, 100)) << "the last picture can still be read";
    closegraph();  // a second close is harmless
    EXPECT_EQ(shownPicture(), nullptr);
}

}  // namespace
}  // namespace zap

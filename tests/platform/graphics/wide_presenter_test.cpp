/*
 * Checks the frames sent to a terminal: a painter draws a scene for the grid, terminalFrame turns
 * it into escape sequences, and the tests search that string or decode its Sixel images back into
 * pixels to compare with the scene. The presenter remembers what it last sent, so the order of
 * calls matters: a full frame comes first and later ones hold just the difference. New content
 * from the painter shows up after markStale or when the grid changes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/wide_presenter.h"
#include "support/sixel_reader.h"

namespace zap {
namespace {

// A Sixel image as a terminal paints it: its size from the raster
// attributes, each pixel the index of the colour register set last.
InkPicture decodeInkSixel(const std::string& image) {
    // The register number is taken as the Ink value itself, so a decoded picture equals the
    // scene's only if the presenter numbers its colour registers by ink.
    InkPicture picture;
    testing::readSixel(
        image, [&](testing::SixelRaster size) { picture.reset(size.width, size.height); },
        [&](int x, int y, int colour) {
            EXPECT_TRUE(x < picture.width() && y < picture.height()) << x << "," << y;
            picture.set(x, y, static_cast<Ink>(colour));
        });
    return picture;
}

// A small scene: a label, a channel's trace with an edge, and the cursor.
void paintSmallScene(const WideGrid& grid, WideScene& scene, int cursorColumn) {
    // The area starts at column 6, row 2 and spans 10 by 4 cells: a picture of 20x16 dots in 2x4
    // braille cells, or 100x80 pixels in 10x20 cells.
    scene.reset(grid.columns, grid.rows, grid.cellWidth, grid.cellHeight, 6, 2, 10, 4);
    scene.write(0, 3, "0 SCK", Ink::Channel0);
    InkPicture& picture = scene.picture;
    const int w = picture.width();
    const int high = grid.cellHeight / 4;
    // Both levels stay a quarter cell off the picture's edges: with 20 pixel cells and a height of
    // 80 they are y = 5 and y = 74.
    const int low = picture.height() - 1 - grid.cellHeight / 4;
    picture.fillRect(0, high, w / 2, high, Ink::Channel0);
    picture.fillRect(w / 2, high, w / 2, low, Ink::Channel0);
    picture.fillRect(w / 2, low, w - 1, low, Ink::Channel0);
    const int x = cursorColumn * grid.cellWidth;
    picture.fillRect(x, 0, x, picture.height() - 1, Ink::Cursor);
}

class WidePresenterTest : public ::testing::Test {
protected:
    WidePresenter presenter;
    int paints = 0;
    int cursorColumn = 1;

    WidePresenterTest() {
        // The painter reads cursorColumn through this at each run, so a test moves the cursor by
        // setting the member and then calling markStale.
        presenter.setPainter([this](const WideGrid& grid, WideScene& scene) {
            ++paints;
            paintSmallScene(grid, scene, cursorColumn);
        });
    }
};

// Resets the attributes, hides the cursor and clears the screen. A full frame must begin with it;
// a partial one must not contain it.
constexpr const char* START = "\x1b[0m\x1b[?25l\x1b[2J";

// The last attribute sequence (CSI ... m) sent before text, which the text shows in.
std::string attributesOf(const std::string& frame, const std::string& text) {
    const std::size_t at = frame.find(text);
    if (at == std::string::npos) return "(not sent)";
    // Steps back from one m to the one before, since an m may also be a letter of some text. With
    // "ESC[4;1Htim" the stretch holds an H and other letters, so it is passed over. The test for
    // end > 0 keeps end - 1 from wrapping to npos, which would restart the search at the end.
    for (std::size_t end = frame.rfind('m', at); end != std::string::npos && end > 0; end = frame.rfind('m', end - 1)) {
        const std::size_t start = frame.rfind("\x1b[", end);
        if (start == std::string::npos) break;
        const std::string sequence = frame.substr(start, end - start + 1);
        if (sequence.find_first_not_of("\x1b[0123456789;m") == std::string::npos) return sequence;
    }
    return "(plain)";
}

TEST_F(WidePresenterTest, CellsInColourInMonochromeAndAsAsciiArt) {
    struct Case {
        const char* what;
        bool braille, colour;
        std::vector<std::string> present, absent;
    };
    // The bytes e2 a1 87 are U+2847, a braille cell with its whole left column of dots set, which
    // is the cursor. Colour sets it off with 91, monochrome with reverse video, 7.
    const Case cases[] = {
        {"colour", true, true, {"91m\xe2\xa1\x87", "32m\xe2\xa0"}, {";7m", "|"}},
        {"monochrome", true, false, {"0 SCK", "\x1b[0;7m\xe2\xa1\x87"}, {"32m", "91m"}},
        {"ASCII art", false, false, {"0 SCK", "-", "|", "_"}, {"\xe2", "32m"}},
        {"ASCII art in colour", false, true, {"32m-", "91m|"}, {"\xe2"}},
    };
    for (const Case& c : cases) {
        PictureCaps caps{80, 25, false};
        caps.braille = c.braille;
        caps.colour = c.colour;
        // The cases share one presenter, so what the last case sent must not count as already on
        // this terminal.
        presenter.forgetFrame();
        const std::string frame = presenter.terminalFrame(caps, true);
        EXPECT_EQ(frame.rfind(START, 0), 0u) << c.what;
        for (const std::string& text : c.present) EXPECT_NE(frame.find(text), std::string::npos) << c.what << ": " << text;
        for (const std::string& text : c.absent) EXPECT_EQ(frame.find(text), std::string::npos) << c.what << ": " << text;
        const std::string label = attributesOf(frame, "0 SCK");
        if (c.colour) {
            EXPECT_TRUE(label.ends_with("32m")) << c.what << ": the label in its channel's colour, not " << label;
        } else {
            EXPECT_TRUE(label == "(plain)" || label == "\x1b[0m") << c.what << ": " << label;
        }
        EXPECT_EQ(frame.find_first_of("\r\n"), std::string::npos) << c.what;
        if (!c.braille) {
            for (const char byte : frame) ASSERT_LT(static_cast<unsigned char>(byte), 0x80u) << c.what;
        }
    }
}

TEST_F(WidePresenterTest, OnlyWhatChangedIsSentAndThePainterRunsWhenTheGridChanges) {
    const PictureCaps caps{80, 25, false};
    presenter.terminalFrame(caps, true);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(presenter.terminalFrame(caps, false), "");
    EXPECT_EQ(paints, 1);

    cursorColumn = 2;
    presenter.markStale();
    // The step begins at row 3, column 8, counted from 1: area column 6 plus old cursor column 1,
    // plus 1. Without the old column the old cursor would stay on screen.
    const std::string step = presenter.terminalFrame(caps, false);
    EXPECT_EQ(paints, 2);
    // The old and the new cursor column in each of the four rows.
    EXPECT_EQ(step.rfind("\x1b[3;8H", 0), 0u) << step;
    EXPECT_LT(step.size(), 120u) << step;
    EXPECT_EQ(step.find(START), std::string::npos);

    // No markStale here: the new terminal size changes the grid, and that alone makes the painter
    // run.
    presenter.terminalFrame(PictureCaps{100, 30, false}, false);
    EXPECT_EQ(paints, 3);
    EXPECT_EQ(presenter.scene().columns, 100);
}

TEST_F(WidePresenterTest, SixelAtTheWindowsPixelsWithTheTextAroundIt) {
    PictureCaps caps{80, 25, true};
    caps.cellWidth = 10;
    caps.cellHeight = 20;
    ASSERT_EQ(wideGridFor(caps), (WideGrid{80, 25, 10, 20, true}));
    const std::string frame = presenter.terminalFrame(caps, true);
    EXPECT_EQ(frame.rfind(START, 0), 0u);
    EXPECT_NE(frame.find("\x1b[4;1H\x1b[0;32m0 SCK"), std::string::npos);
    const std::size_t image = frame.find("\x1b[3;7H\x1bP");
    ASSERT_NE(image, std::string::npos) << "the image starts at the area's top-left cell";
    // After the 1;1 aspect comes the size: 10 columns of 10 pixels and 4 rows of 20 make 100x80.
    EXPECT_NE(frame.find("\"1;1;100;80#", image), std::string::npos);
    EXPECT_EQ(decodeInkSixel(frame.substr(image)), presenter.scene().picture);

    // A cursor step sends the two cell columns that changed.
    cursorColumn = 2;
    presenter.markStale();
    const std::string step = presenter.terminalFrame(caps, false);
    EXPECT_EQ(step.rfind("\x1b[3;8H\x1bP", 0), 0u) << step.substr(0, 40);
    // Cell columns 1 and 2 make an image 20 pixels wide that starts at x = 10 of the picture,
    // hence the offset in the comparison below.
    EXPECT_NE(step.find("\"1;1;20;80#"), std::string::npos);
    InkPicture columns = decodeInkSixel(step);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(columns.at(x, y), presenter.scene().picture.at(10 + x, y)) << x << "," << y;
    EXPECT_EQ(presenter.terminalFrame(caps, false), "");

    // Without the cell size the same terminal gets braille.
    EXPECT_FALSE(wideGridFor(PictureCaps{80, 25, true}).sixel);
}

// The Sixel images of a frame with the cell each starts at (counted from 0).
struct PlacedImage {
    int column = 0;
    int row = 0;
    InkPicture picture;
};

std::vector<PlacedImage> placedImages(const std::string& frame) {
    std::vector<PlacedImage> images;
    for (std::size_t at = frame.find("H\x1bP"); at != std::string::npos; at = frame.find("H\x1bP", at + 1)) {
        const std::size_t start = frame.rfind("\x1b[", at);
        int row = 0, column = 0;
        if (std::sscanf(frame.c_str() + start, "\x1b[%d;%dH", &row, &column) != 2) {
            ADD_FAILURE() << "an image without a cursor position before it";
            continue;
        }
        const std::size_t end = frame.find("\x1b\\", at);
        // Copies from the ESC after the H through the two-byte terminator: with at = 10 and end =
        // 50 that is 41 characters from 11. The terminal counts cells from 1, so both positions
        // drop by one.
        images.push_back({column - 1, row - 1, decodeInkSixel(frame.substr(at + 1, end + 2 - at - 1))});
    }
    return images;
}

// A scene whose picture fills the window below a text row and right of the
// labels, with something different in every cell, so that a missing or
// misplaced image shows.
void paintFullScene(const WideGrid& grid, WideScene& scene, int cursorColumn) {
    scene.reset(grid.columns, grid.rows, grid.cellWidth, grid.cellHeight, 6, 1, grid.columns - 6, grid.rows - 3);
    scene.write(0, 2, "0 SCK", Ink::Channel0);
    InkPicture& picture = scene.picture;
    // Blocks of 3x5 pixels decide what is lit, blocks of 7x11 the colour. Neither 7 nor 11 divides
    // a 10x20 cell evenly, so the pattern shifts between cells.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((x / 3 + y / 5) % 4 == 0) picture.set(x, y, channelInk((x / 7 + y / 11) % 5));
    const int x = cursorColumn * grid.cellWidth;
    picture.fillRect(x, 0, x + 1, picture.height() - 1, Ink::Cursor);
}

// The images laid over what the terminal showed, each checked against the limit.
void layImages(const std::string& frame, const WideScene& scene, const SixelLimit& limit, InkPicture& shown,
               std::size_t& count) {
    // shown carries over between calls, so a partial frame lands on the one before it, as on a
    // screen. Column 106, with the area at 6 and cells 10 wide, gives left = 1000.
    for (const PlacedImage& image : placedImages(frame)) {
        ++count;
        EXPECT_LE(image.picture.width(), limit.width);
        EXPECT_LE(image.picture.height(), limit.height);
        const int left = (image.column - scene.areaColumn) * scene.cellWidth;
        const int top = (image.row - scene.areaRow) * scene.cellHeight;
        for (int y = 0; y < image.picture.height(); ++y)
            for (int x = 0; x < image.picture.width(); ++x) shown.set(left + x, top + y, image.picture.at(x, y));
    }
}

TEST(WideSixelLimitTest, APictureLargerThanTheTerminalsLargestImageGoesOutInImagesThatFit) {
    struct Case {
        const char* what;
        int limitWidth, limitHeight;  // 0: not told
        std::size_t images;           // in the first frame
    };
    // The counts are images across times images down for 2440x1140: 3 by 2 at 1000x1000, 4 by 3 at
    // 640x480.
    const Case cases[] = {
        {"not told: xterm's 1000x1000", 0, 0, 6},
        {"told 1000x1000", 1000, 1000, 6},
        {"told 640x480", 640, 480, 12},
        {"told 4096x4096", 4096, 4096, 1},
    };
    for (const Case& c : cases) {
        // 250x60 cells of 10x20 pixels: a picture of 2440x1140.
        PictureCaps caps{250, 60, true};
        caps.cellWidth = 10;
        caps.cellHeight = 20;
        if (c.limitWidth > 0) {
            caps.sixelLimitWidth = c.limitWidth;
            caps.sixelLimitHeight = c.limitHeight;
        }
        const SixelLimit limit = sixelLimitOf(caps);
        ASSERT_TRUE(wideGridFor(caps).sixel) << c.what;
        WidePresenter presenter;
        int cursorColumn = 120;
        presenter.setPainter([&](const WideGrid& grid, WideScene& scene) { paintFullScene(grid, scene, cursorColumn); });
        const std::string frame = presenter.terminalFrame(caps, true);
        const WideScene& scene = presenter.scene();
        InkPicture shown;
        shown.reset(scene.picture.width(), scene.picture.height());
        std::size_t count = 0;
        layImages(frame, scene, limit, shown, count);
        EXPECT_EQ(count, c.images) << c.what;
        EXPECT_TRUE(shown == scene.picture) << c.what << ": part of the picture was not sent";

        // A cursor step across an image's edge sends the changed columns, as images that fit.
        cursorColumn = 100 - 1;
        presenter.markStale();
        // The cursor goes from x = 1200 to x = 990, across the edge at 1000 between images 1000
        // wide. Nothing clears the screen, so whatever the step fails to send stays wrong in
        // shown.
        const std::string step = presenter.terminalFrame(caps, false);
        EXPECT_EQ(step.find("\x1b[2J"), std::string::npos) << c.what;
        count = 0;
        layImages(step, presenter.scene(), limit, shown, count);
        EXPECT_TRUE(shown == presenter.scene().picture) << c.what << ": the step left the old cursor or missed the new";
    }
}

TEST(WideSixelLimitTest, SixelOnlyWhereACellFitsAndTheWindowIsOneAScreenHas) {
    auto caps = [](int columns, int rows, int cellWidth, int cellHeight, int limit) {
        PictureCaps c{columns, rows, true};
        c.cellWidth = cellWidth;
        c.cellHeight = cellHeight;
        c.sixelLimitWidth = limit;
        c.sixelLimitHeight = limit;
        return c;
    };
    EXPECT_EQ(wideGridFor(caps(250, 60, 10, 20, 1000)), (WideGrid{250, 60, 10, 20, true}));
    EXPECT_EQ(wideGridFor(caps(250, 60, 64, 128, 1000)), (WideGrid{250, 60, 64, 128, true})) << "16000x7680";
    // A refusal falls back to braille's 2x4 dots a cell and keeps the columns and rows. 300 cells
    // of 64 pixels make 19200; the 250 above make 16000 and pass.
    EXPECT_EQ(wideGridFor(caps(300, 60, 64, 128, 1000)), (WideGrid{300, 60, 2, 4, false})) << "19200 across is no window";
    EXPECT_EQ(wideGridFor(caps(250, 60, 10, 20, 16)), (WideGrid{250, 60, 2, 4, false})) << "a cell larger than an image";
    // This cell fits a 1000x1000 image, so it is the window, 80 x 500 = 40000 pixels across, that
    // rules Sixel out.
    EXPECT_EQ(wideGridFor(caps(80, 25, 500, 300, 1000)), (WideGrid{80, 25, 2, 4, false}));
    // 80 times this cell width does not fit a 32-bit int, so the size check has to cope with
    // products beyond that range.
    EXPECT_EQ(wideGridFor(caps(80, 25, 2147483647, 2147483647, 2147483647)), (WideGrid{80, 25, 2, 4, false}));
    // Columns and rows are capped too, at 8192 and 4096.
    EXPECT_EQ(wideGridFor(caps(65535, 65535, 10, 20, 1000)), (WideGrid{8192, 4096, 2, 4, false}));
}

}  // namespace
}  // namespace zap

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

#include "platform/graphics/braille_picture.h"

namespace zap {
namespace {

using Cells = std::map<std::pair<int, int>, char32_t>;

// Every cell that is not a blank, by (column, row).
Cells markedCells(const CellPicture& picture) {
    Cells marked;
    for (int row = 0; row < picture.rows; ++row)
        for (int column = 0; column < picture.columns; ++column)
            if (picture.at(column, row) != U' ') marked[{column, row}] = picture.at(column, row);
    return marked;
}

TEST(BrailleFold, FoldsAsLittleAsTheTerminalAllows) {
    struct Case {
        int columns, rows;
        std::optional<BrailleFold> fold;
    } const cases[] = {
        {320, 50, BrailleFold{1, 1}}, {400, 60, BrailleFold{1, 1}}, {319, 50, BrailleFold{2, 1}},
        {320, 49, BrailleFold{4, 2}}, {160, 50, BrailleFold{2, 1}}, {200, 49, BrailleFold{4, 2}},
        {80, 25, BrailleFold{4, 2}},  {79, 25, std::nullopt},       {80, 24, BrailleFold{4, 2, 1}},
        {80, 23, std::nullopt},       {0, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(brailleFoldFor(c.columns, c.rows), c.fold) << c.columns << "x" << c.rows;
    EXPECT_EQ(SMALLEST_PICTURE_COLUMNS, 80);
    EXPECT_EQ(SMALLEST_PICTURE_ROWS, 24);
}

TEST(BraillePicture, RaisesTheDotOfEveryLitPixelAtEachFold) {
    GraphicsCanvas canvas;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 3}, std::pair{3, 1}, std::pair{4, 4}, std::pair{639, 199}})
        canvas.drawLine(x, y, x, y, WriteMode::Copy);
    struct Case {
        BrailleFold fold;
        int columns, rows;
        Cells cells;
    } const cases[] = {
        // Dots 1 and 8; dot 5; dot 1 of the cell below and right; dot 8 of the last cell.
        {{1, 1}, 320, 50, {{{0, 0}, U'\u2881'}, {{1, 0}, U'\u2810'}, {{2, 1}, U'\u2801'}, {{319, 49}, U'\u2880'}}},
        // Two pixels across to a dot: (3,1) joins the first cell as dot 5.
        {{2, 1}, 160, 50, {{{0, 0}, U'\u2851'}, {{1, 1}, U'\u2801'}, {{159, 49}, U'\u2880'}}},
        // Four across and two down: (1,3) is dot 2, (4,4) dot 6, all in one cell.
        {{4, 2}, 80, 25, {{{0, 0}, U'\u2823'}, {{79, 24}, U'\u2880'}}},
    };
    for (const Case& c : cases) {
        const CellPicture picture = braillePicture(canvas, c.fold);
        EXPECT_EQ(picture.columns, c.columns);
        EXPECT_EQ(picture.rows, c.rows);
        EXPECT_EQ(markedCells(picture), c.cells) << c.fold.across << ":" << c.fold.down;
    }
}

TEST(BraillePicture, ShowsTheTracesOfTheViewWithoutLossWhenFoldedAcross) {
    // Two samples high, two low, at two pixels a sample.
    GraphicsCanvas canvas;
    canvas.drawLine(20, 43, 23, 43, WriteMode::Copy);
    canvas.drawLine(24, 47, 27, 47, WriteMode::Copy);
    const CellPicture picture = braillePicture(canvas, {2, 1});
    // Cell 5 holds x 20..23, rows 40..43 (the high run, dot row 3) and
    // cell 6 holds x 24..27, rows 44..47 (the low run, dot row 3).
    EXPECT_EQ(markedCells(picture), (Cells{{{5, 10}, U'\u28C0'}, {{6, 11}, U'\u28C0'}}));
}

TEST(BraillePicture, WritesTextRunsAsCharactersCentredOverTheirCells) {
    GraphicsCanvas canvas;
    canvas.drawText(16, 8, "AB");
    struct Case {
        BrailleFold fold;
        Cells cells;
    } const cases[] = {
        // 8x8 pixels a cell: one character to a cell, exactly in place.
        {{4, 2}, {{{2, 1}, U'A'}, {{3, 1}, U'B'}}},
        // The text covers cells 4..7 of rows 2..3; centred on its middle row.
        {{2, 1}, {{{5, 3}, U'A'}, {{6, 3}, U'B'}}},
        {{1, 1}, {{{11, 3}, U'A'}, {{12, 3}, U'B'}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markedCells(braillePicture(canvas, c.fold)), c.cells) << c.fold.across << ":" << c.fold.down;
}

TEST(BraillePicture, ShowsTheViewsTitleAndLabelsReadably) {
    GraphicsCanvas canvas;
    canvas.drawText(211, 5, "ZAP LOGIC ANALYZER - TIMING");
    canvas.drawText(2, 42, "0");
    const CellPicture exact = braillePicture(canvas, {1, 1});
    std::u32string title;
    for (int column = 0; column < exact.columns; ++column)
        if (exact.at(column, 2) != U' ' || !title.empty()) title += exact.at(column, 2);
    EXPECT_EQ(title.substr(0, 27), U"ZAP LOGIC ANALYZER - TIMING");
    // Centred under the title's middle pixel (319) in cells of two pixels.
    EXPECT_EQ(exact.at(146, 2), U'Z');
    EXPECT_EQ(exact.at(3, 11), U'0');
    for (int column = 0; column < exact.columns; ++column)
        EXPECT_FALSE(exact.at(column, 1) >= BRAILLE_BLANK) << "no glyph dots beside the text, cell " << column;

    const CellPicture small = braillePicture(canvas, {4, 2});
    EXPECT_EQ(small.at(26, 1), U'Z');
    EXPECT_EQ(small.at(0, 5), U'0');
}

TEST(BraillePicture, EveryChannelLabelShowsAtEveryFold) {
    GraphicsCanvas canvas;
    for (int channel = 0; channel < 5; ++channel) {
        const char label[2] = {static_cast<char>('0' + channel), '\0'};
        canvas.drawText(2, 42 + 10 * channel, label);
    }
    for (const BrailleFold fold : BRAILLE_FOLDS) {
        const CellPicture picture = braillePicture(canvas, fold);
        std::u32string labels;
        for (int row = 0; row < picture.rows; ++row)
            for (int column = 0; column < picture.columns; ++column)
                if (picture.at(column, row) >= U'0' && picture.at(column, row) <= U'9') labels += picture.at(column, row);
        EXPECT_EQ(labels, U"01234") << fold.across << ":" << fold.down;
    }
}

TEST(BraillePicture, TextClearedByABarShowsNoMore) {
    GraphicsCanvas canvas;
    canvas.drawText(131, 20, "+1");
    canvas.fillBar(131, 20, 146, 28, false);
    for (const BrailleFold fold : BRAILLE_FOLDS) EXPECT_TRUE(markedCells(braillePicture(canvas, fold)).empty());
}

}  // namespace
}  // namespace zap

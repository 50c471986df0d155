/*
 * Tests the wide timing picture from its arithmetic up to the running view. The first tests check
 * the layout, the window's place after a change of width and the ruler's ticks as plain
 * calculations. The next ones paint a capture into a scene and read back its pixels and text
 * cells. The last ones feed keys to a scripted console and read the scene or the fixed picture's
 * canvas after the view has closed. The choice of picture and both drawings outlive a run of the
 * view, so the order of runs matters and the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/wide_picture.h"
#include "support/key_script.h"
#include "support/rate_capture.h"
#include "support/timing_view_script.h"
#include "views/measurement_text.h"
#include "views/sample_row.h"
#include "views/start_up_state.h"
#include "views/timing_diagram.h"
#include "views/timing_window.h"
#include "views/wide_layout.h"
#include "views/wide_timing_window.h"

namespace zap {
namespace {

TEST(WideLayout, TracesAsTallAsTheTerminalAllowsLabelsAsWideAsTheNames) {
    struct Case {
        int columns, rows, longestName, annotationRows;
        std::optional<WideLayout> layout;
    };
    // Builds the expected layout from the values that vary. Three rows stand above the traces, the
    // annotations follow the last trace, and the two readouts and the measurement take the bottom
    // three rows.
    auto layout = [](int columns, int rows, int labels, int traceRows, int annotationRows = 0) {
        WideLayout l;
        l.columns = columns;
        l.rows = rows;
        l.labelColumns = labels;
        l.traceRows = traceRows;
        l.annotationTopRow = 3 + CHANNEL_COUNT * traceRows;
        l.annotationRows = annotationRows;
        l.cursorReadoutRow = rows - 3;
        l.markerReadoutRow = rows - 2;
        l.measurementRow = rows - 1;
        return l;
    };
    // Five channels share what the six fixed rows leave: 25 rows leave 19, so 3 each, and 60 leave
    // 54, so 10 each. Labels are three columns wider than the longest name, but at least 6 and at
    // most 11. Twelve annotation rows asked for in 25 become 9, because 3 + 5 * 2 + 9 reaches row
    // 22, where the readouts begin.
    const Case cases[] = {
        {80, 25, 3, 0, layout(80, 25, 6, 3)},
        {80, 25, 0, 0, layout(80, 25, 6, 3)},
        {160, 50, 5, 0, layout(160, 50, 8, 8)},
        {250, 60, 16, 0, layout(250, 60, 11, 10)},
        {81, 26, 8, 0, layout(81, 26, 11, 4)},
        {79, 25, 3, 0, std::nullopt},
        {80, 24, 3, 0, layout(80, 24, 6, 3)},
        {80, 23, 3, 0, std::nullopt},
        // Annotation rows fit in the rows the traces leave over, or take some of theirs.
        {80, 25, 3, 4, layout(80, 25, 6, 3, 4)},
        {80, 25, 3, 5, layout(80, 25, 6, 2, 5)},
        // More than five where the traces keep two rows each.
        {80, 25, 3, 12, layout(80, 25, 6, 2, 9)},
        {80, 24, 3, 5, layout(80, 24, 6, 2, 5)},
        {160, 50, 5, 2, layout(160, 50, 8, 8, 2)},
        {160, 50, 5, 3, layout(160, 50, 8, 8, 3)},
    };
    for (const Case& c : cases) {
        const std::optional<WideLayout> got = wideLayoutFor(c.columns, c.rows, c.longestName, c.annotationRows);
        EXPECT_EQ(got, c.layout) << c.columns << "x" << c.rows << " " << c.annotationRows;
        // A terminal under 80 columns or 24 rows gets no layout, and the checks below need one.
        if (!got) continue;
        EXPECT_GE(got->traceRows, 2);
        // Annotations may fill the space down to the cursor readout but not run into it.
        EXPECT_LE(got->annotationTopRow + got->annotationRows, got->cursorReadoutRow);
        // The picture's area runs from the tick row to the last row of the last trace, so
        // annotation rows are no part of it.
        EXPECT_EQ(got->rulerTickRow + got->areaRows(), got->traceRow(CHANNEL_COUNT - 1) + got->traceRows);
    }
}

TEST(WideLayout, ANewWidthKeepsTheCursorsSampleAndItsPlace) {
    struct Case {
        int oldLeft, oldSamples, samples, cursor, left;
    };
    // The cursor keeps its share of the window's width. In the first case it is 155 samples into
    // 310, which is 75 into 150, so the window starts at 4094 - 75 = 4019. In the fourth the share
    // gives 7573, but a window of 620 can start no later than 8192 - 620 = 7572.
    const Case cases[] = {
        {3939, 310, 150, 4094, 4019},  // the trigger stays in the middle
        {3939, 310, 620, 4094, 3784},
        {0, 310, 150, 5, 3},
        {7882, 310, 620, 8191, 7572},  // the array's end holds the window back
        {100, 0, 40, 120, 100},        // no old width: the cursor goes to the middle
    };
    for (const Case& c : cases) {
        const SampleIndex left = wideWindowLeft(c.oldLeft, c.oldSamples, c.samples, c.cursor);
        EXPECT_EQ(left, c.left) << c.oldLeft << " " << c.samples;
        EXPECT_GE(c.cursor, left);
        EXPECT_LT(c.cursor, left + c.samples);
    }
}

// The default rate's period, as start-up computes it.
const float DEFAULT_PERIOD = samplePeriodFor(clockRateForDivisor(200), 7);

TEST(WideRuler, RoundStepsInTheUnitThatFitsAtTheListingsTimes) {
    struct Case {
        const char* what;
        int left, samples, traceColumns;
        float period;
        long long step;
        bool milliseconds;
        const char* firstLabel;
        const char* lastLabel;
    };
    // Ticks fall on multiples of the step counted from the trigger, not from the window's left.
    // With the fast clock a sample is 10 us and one cell wide, so 100 us is the first round step
    // to reach ten cells. In the last case the window starts 3906 us after the trigger, and the
    // first multiple of 10 us in it is 3910.
    const Case cases[] = {
        {"160x50 at the opening level", TRIGGER_INDEX - 75, 151, 151, DEFAULT_PERIOD, 2000, true, "-12ms", "+12ms"},
        {"80x25 at the opening level", TRIGGER_INDEX - 36, 73, 73, DEFAULT_PERIOD, 2000, true, "-6ms", "+6ms"},
        {"a fast clock", TRIGGER_INDEX - 10, 73, 73, 10.0f, 100, false, "-100us", "+600us"},
        {"the whole array", 0, 8192, 238, DEFAULT_PERIOD, 100000, true, "-600ms", "+600ms"},
        {"far after the trigger", 8000, 100, 100, 1.0f, 10, false, "+3910us", "+4000us"},
    };
    for (const Case& c : cases) {
        const Ruler ruler = wideRuler(c.left, c.samples, c.traceColumns, TimeBase::ofTimerPeriod(c.period));
        EXPECT_EQ(ruler.stepMicroseconds, c.step) << c.what;
        EXPECT_EQ(ruler.milliseconds, c.milliseconds) << c.what;
        ASSERT_FALSE(ruler.ticks.empty()) << c.what;
        EXPECT_STREQ(ruler.ticks.front().label.data(), c.firstLabel) << c.what;
        EXPECT_STREQ(ruler.ticks.back().label.data(), c.lastLabel) << c.what;
        const double cellsPerSample = static_cast<double>(c.traceColumns) / c.samples;
        for (std::size_t k = 0; k < ruler.ticks.size(); ++k) {
            const RulerTick& tick = ruler.ticks[k];
            EXPECT_GE(tick.offset, 0.0) << c.what;
            EXPECT_LT(tick.offset, c.samples) << c.what;
            // The listing's TIME of the sample under the tick is the tick's
            // value to within half a sample.
            const int index = c.left + static_cast<int>(std::lround(tick.offset));
            const double listed = TimeBase::ofTimerPeriod(c.period).milliseconds(index - TRIGGER_INDEX);
            // A tick's value is in the unit of its label, so microseconds are scaled to the
            // milliseconds of the listing.
            const double value = static_cast<double>(tick.value) * (c.milliseconds ? 1.0 : 0.001);
            // The period is in microseconds, so dividing by 2000 gives half a sample in
            // milliseconds. The tiny addend allows for floating-point rounding.
            EXPECT_NEAR(listed, value, c.period / 2000.0 + 1e-9) << c.what << " tick " << tick.label.data();
            if (k > 0) {
                // Ten cells between ticks leave room for labels such as "+3910us", which is seven
                // characters long.
                EXPECT_GE((tick.offset - ruler.ticks[k - 1].offset) * cellsPerSample, 10.0) << c.what;
            }
        }
    }
    // A zero period gives no time scale, so the ruler has no ticks at all.
    EXPECT_TRUE(wideRuler(0, 100, 80, TimeBase::ofTimerPeriod(0.0f)).ticks.empty());
}

// The start-up pattern drawn into wide scenes of a few sizes.
class WidePictureTest : public testing::StartUpStateTest {};

struct GridCase {
    const char* what;
    WideGrid grid;
};

// A braille character is a grid of 2 by 4 dots, which makes each dot a pixel of the picture. The
// Sixel cases have cells of many more pixels, so the same checks run at coarse and fine
// resolution.
const GridCase GRID_CASES[] = {
    {"braille 80x25", {80, 25, 2, 4, false}},
    {"braille 160x50", {160, 50, 2, 4, false}},
    {"Sixel 80x25 of 6x13 cells (484x325)", {80, 25, 6, 13, true}},
    {"Sixel 250x60 of 10x20 cells", {250, 60, 10, 20, true}},
};

TEST_F(WidePictureTest, EveryChangeIsAnEdgeEverySampleItsLevelAtAnySize) {
    const ChannelNames names{"SCK", "MOSI", "CS#", "RX", "FRAME"};
    for (const GridCase& c : GRID_CASES) {
        // The longest name, "FRAME", has 5 characters. Each grid is at least 80 by 24, so the
        // layout exists and can be dereferenced.
        const WideLayout layout = *wideLayoutFor(c.grid.columns, c.grid.rows, 5);
        // The opening level draws two columns a sample, so counting two columns to a cell gives a
        // window of one sample a cell.
        const int columns = 2 * layout.traceColumns();
        TimingViewState view = openingViewState(state().capture, columns);
        // Three samples away from the trigger, the cursor's line leaves the trigger's mark visible
        // for the check at the end.
        view.cursorIndex = TRIGGER_INDEX + 3;
        const WideTimingState wide = wideTimingState(state().capture, view, columns);
        WideScene scene;
        paintWideTiming(state().capture, names, wide, layout, c.grid, scene);

        const InkPicture& picture = scene.picture;
        ASSERT_EQ(picture.width(), layout.traceColumns() * c.grid.cellWidth) << c.what;
        ASSERT_EQ(picture.height(), layout.areaRows() * c.grid.cellHeight) << c.what;
        EXPECT_EQ(scene.areaColumn, layout.labelColumns) << c.what;
        EXPECT_EQ(scene.areaRow, layout.rulerTickRow) << c.what;

        for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
            // The first cell row of the picture is the ruler's tick row, so channel 0 starts one
            // cell height down.
            const int top = (1 + channel * layout.traceRows) * c.grid.cellHeight;
            const int height = layout.traceRows * c.grid.cellHeight;
            // Counts only pixels in the channel's own ink, so the cursor or another mark in the
            // same column does not pass for a trace.
            auto litIn = [&](int x, int from, int to) {
                int lit = 0;
                for (int y = from; y < to; ++y) lit += picture.at(x, y) == channelInk(channel) ? 1 : 0;
                return lit;
            };
            const unsigned mask = 1u << channel;
            // Starts one sample into the window, so that the sample it is compared with is in the
            // window too.
            for (SampleIndex index = wide.leftIndex + 1; index < wide.leftIndex + wide.samples; ++index) {
                // The cursor's line is drawn over the traces, so its sample, and the one after it,
                // cannot be judged by the channel's ink.
                if (index == view.cursorIndex || index == view.cursorIndex + 1) continue;
                const int x = widePixelOf(wide, picture.width(), index);
                const int next = widePixelOf(wide, picture.width(), index + 1);
                const bool high = (state().capture.sample(index) & mask) != 0;
                const bool changed = high != ((state().capture.sample(index - 1) & mask) != 0);
                if (changed) {
                    // Half the height is enough to tell an edge from a level, as a level lights
                    // pixels in one half of the trace only and the line between the levels need
                    // not fill the whole height.
                    EXPECT_GE(litIn(x, top, top + height), height / 2) << c.what << " edge at " << index;
                }
                // Past the edge's own column the sample shows one level only.
                for (int inner = x + 1; inner < next; ++inner) {
                    EXPECT_EQ(litIn(inner, top, top + height / 2) > 0, high) << c.what << " " << channel << "@" << index;
                    EXPECT_EQ(litIn(inner, top + height / 2, top + height) > 0, !high) << c.what << " " << channel << "@" << index;
                }
            }
            // The label stands in the middle row of its trace, the upper one when the count is
            // even: row 1 of 3, row 3 of 8. The name begins in column 2.
            const SceneCell& label = scene.cell(2, layout.traceRow(channel) + (layout.traceRows - 1) / 2);
            EXPECT_EQ(label.character, names[static_cast<std::size_t>(channel)][0]) << c.what;
        }
        // The cursor runs down the whole picture, in its own ink.
        const int cursorX = widePixelOf(wide, picture.width(), view.cursorIndex);
        // An assertion, so a missing line stops at its first pixel and does not report every row.
        for (int y = 0; y < picture.height(); ++y) ASSERT_EQ(picture.at(cursorX, y), Ink::Cursor) << c.what << " y " << y;
        // The readout is the listing's row of the cursor's sample.
        std::string readout;
        for (int column = 0; column < scene.columns; ++column) readout += scene.cell(column, layout.cursorReadoutRow).character;
        std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
        EXPECT_NE(readout.find(sampleRowText(static_cast<int>(view.cursorIndex), state().capture.sample(TRIGGER_INDEX + 3),
                                             state().capture.timeBase.timerPeriod(), row)),
                  std::string::npos)
            << c.what;
        // "0" on the ruler stands over the trigger's mark.
        std::string ruler;
        for (int column = 0; column < scene.columns; ++column) ruler += scene.cell(column, layout.rulerValueRow).character;
        // Turns a pixel into a screen column: in braille, pixel 150 is in cell 75 of the picture,
        // which is column 83 after 8 label columns.
        const int triggerColumn = layout.labelColumns + widePixelOf(wide, picture.width(), TRIGGER_INDEX) / c.grid.cellWidth;
        EXPECT_EQ(ruler[static_cast<std::size_t>(triggerColumn)], '0') << c.what << "\n" << ruler;
        EXPECT_EQ(picture.at(widePixelOf(wide, picture.width(), TRIGGER_INDEX), 0), Ink::Trigger) << c.what;
    }
}

// The view with W through the scripted console.
class WideTimingViewTest : public testing::StartUpStateTest {
protected:
    // The canvas and the choice of picture are shared by the whole process, so each test starts
    // from the fixed picture. The terminal offers 160 by 50 cells without Sixel, so the wide
    // picture is drawn in braille.
    WideTimingViewTest() {
        resetGraphicsForTests();
        chooseWideTimingPicture(false);
        console.setPictureCaps(PictureCaps{160, 50, false});
    }
    // Puts the choice back, or the next test in the process would open its view wide.
    ~WideTimingViewTest() override {
        chooseWideTimingPicture(false);
        resetGraphicsForTests();
    }

    // Plays the keys in one opening of the view and checks that graphics are closed afterwards. An
    // empty list just opens and closes it. What was drawn last stays readable through the two
    // helpers below.
    void run(const std::vector<KeyWord>& keys) {
        testing::runTimingViewScript(console, keys, state().capture, ChannelNames{"SCK", "MOSI", "CS#", "RX", "FRAME"});
        EXPECT_FALSE(graphicsOpen());
    }

    // Trims blanks at both ends, because the two pictures place the same text at different
    // columns. A blank row gives an empty string.
    static std::string sceneRow(int row) {
        const WideScene& scene = widePictureScene();
        std::string text;
        for (int column = 0; column < scene.columns; ++column) text += scene.cell(column, row).character;
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return {};
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
    // When several runs of text were drawn at this height, the last one counts. No run there gives
    // an empty string, as a blank one does.
    static std::string fixedRow(int y) {
        std::string found;
        for (const TextRun& run : graphicsCanvas().textRuns())
            if (run.y == y) found = run.text;
        const std::size_t first = found.find_first_not_of(' ');
        if (first == std::string::npos) return {};
        return found.substr(first, found.find_last_not_of(' ') - first + 1);
    }
};

TEST_F(WidePictureTest, NoTriggerAndALateCursorSampleAreMarkedBesideTheReadout) {
    const ChannelNames names{"SCK", "MOSI", "CS#", "RX", "FRAME"};
    const WideGrid grid{160, 50, 2, 4, false};
    const WideLayout layout = *wideLayoutFor(grid.columns, grid.rows, 5);
    const int columns = 2 * layout.traceColumns();
    TimingViewState view = openingViewState(state().capture, columns);
    view.cursorIndex = TRIGGER_INDEX + 3;  // off the trigger mark
    // Reads the capture and the view by reference at each call, so the same lambda paints the
    // state before and after the flags are set.
    const auto paint = [&] {
        WideScene scene;
        paintWideTiming(state().capture, names, wideTimingState(state().capture, view, columns), layout, grid, scene);
        return scene;
    };
    const auto rowText = [&](const WideScene& scene, int row) {
        std::string text;
        for (int column = 0; column < scene.columns; ++column) text += scene.cell(column, row).character;
        return text;
    };
    const WideScene before = paint();
    // Both flags are set only after the first scene is painted, and on the sample under the
    // cursor, so the two scenes differ by these marks alone.
    state().capture.noTrigger = true;
    state().capture.late.add(view.cursorIndex);
    const WideScene after = paint();
    const std::string readoutBefore = rowText(before, layout.cursorReadoutRow);
    const std::string readoutAfter = rowText(after, layout.cursorReadoutRow);
    // The length of the readout without its trailing blanks, which is where the mark for a late
    // sample must begin.
    const std::size_t end = readoutBefore.find_last_not_of(' ') + 1;
    EXPECT_EQ(readoutAfter.substr(0, end), readoutBefore.substr(0, end)) << "the readout stays where it was";
    EXPECT_EQ(readoutAfter.substr(end, 3), "  *");
    // The ten characters start 11 columns from the right edge, so the last column stays blank.
    EXPECT_EQ(readoutAfter.substr(static_cast<std::size_t>(grid.columns - 11), 10), "NO TRIGGER");
    // Every other row of text must be the same, which shows that the flags touch the readout's row
    // alone.
    for (int row = 0; row < layout.rows; ++row) {
        if (row == layout.cursorReadoutRow) continue;
        EXPECT_EQ(rowText(after, row), rowText(before, row)) << "row " << row;
    }
    // No trigger sample, so no trigger mark on the ruler.
    EXPECT_EQ(before.picture.at(widePixelOf(wideTimingState(state().capture, view, columns), before.picture.width(), TRIGGER_INDEX), 0),
              Ink::Trigger);
    // Searches the whole tick row, so a mark that had merely moved would be found as well.
    for (int x = 0; x < after.picture.width(); ++x) EXPECT_NE(after.picture.at(x, 0), Ink::Trigger) << x;
}

TEST_F(WidePictureTest, AnnotationRowsShowEachTextOverItsSamplesUnderTheTraces) {
    const ChannelNames names{"SCK", "MOSI", "CS#", "RX", "FRAME"};
    // At the opening zoom each cell of the picture holds one sample, in braille
    // and in Sixel alike.
    for (const WideGrid& grid : {WideGrid{80, 25, 2, 4, false}, WideGrid{80, 25, 6, 13, true}}) {
        // Asks for two annotation rows while three are defined below, so the third has no place in
        // the layout.
        const WideLayout layout = *wideLayoutFor(grid.columns, grid.rows, 5, 2);
        const int columns = 2 * layout.traceColumns();
        const TimingViewState view = openingViewState(state().capture, columns);
        const SampleIndex left = view.leftIndex;
        Annotations annotations;
        annotations.rows = {{"spi", "mosi-data"}, {"spi", "bits"}, {"spi", "mosi-transfers"}};
        // Start and end count from the window's left, and the end is exclusive: 12 to 14 covers
        // two cells. With 8 label columns in front, sample 12 appears in screen column 20.
        const auto at = [&](int start, int end, int row, std::vector<std::string> texts) {
            return Annotation{left + start, left + end, row, "spi", "class", std::move(texts)};
        };
        annotations.assign({
            at(-5, 3, 0, {"Start"}),                // runs in from before the window
            at(4, 10, 0, {"MOSI data: 5A", "5A"}),  // the longest form that fits
            at(12, 14, 0, {"C3"}),                  // too few cells for brackets
            at(20, 21, 0, {"Data"}),                // one cell: what of the text fits
            at(60, 90, 1, {"bits"}),                // runs on past the window
            at(0, 4, 2, {"transfer"}),              // a row the layout has no room for
        });
        WideScene scene;
        paintWideTiming(state().capture, names, wideTimingState(state().capture, view, columns), layout, grid, scene,
                        &annotations);
        const auto rowText = [&](int row) {
            std::string text;
            for (int column = 0; column < scene.columns; ++column) text += scene.cell(column, row).character;
            return text;
        };
        // Lays each part over a blank line of 80 columns. A part replaces as many characters as it
        // has, so the line keeps its length.
        const auto expected = [](std::initializer_list<std::pair<int, std::string>> parts) {
            std::string text(80, ' ');
            for (const auto& [column, part] : parts) text.replace(static_cast<std::size_t>(column), part.size(), part);
            return text;
        };
        EXPECT_EQ(layout.annotationTopRow, 3 + CHANNEL_COUNT * layout.traceRows);
        // The name "mosi-data" has nine characters and the label area eight columns, so a shorter
        // form is shown. "<" and ">" mark an annotation that goes on beyond the window. Six cells
        // less two brackets and two blanks leave room for "5A" but not for the longer text.
        EXPECT_EQ(rowText(layout.annotationTopRow),
                  expected({{0, "m-data"}, {8, "<S]"}, {12, "[ 5A ]"}, {20, "C3"}, {28, "D"}}))
            << grid.sixel;
        // Of samples 60 to 90 the window shows 11 cells. Between the end marks "bits" has five
        // blanks to share, and the odd one goes to the right.
        EXPECT_EQ(rowText(layout.annotationTopRow + 1), expected({{0, "bits"}, {68, "[  bits   >"}})) << grid.sixel;
        EXPECT_EQ(rowText(layout.annotationTopRow + 2), std::string(80, ' ')) << grid.sixel;
    }
}

TEST_F(WideTimingViewTest, EveryKeyActsAsInTheFixedPicture) {
    const std::vector<KeyWord> sequences[] = {
        {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT},
        {KEY_RIGHT, 'M', KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, '0'},
        {'2', ']', ']', 'M', '[', KEY_LEFT},
        {'3', ']', '-', '-', '+', 'M', KEY_RIGHT},
        {'M', KEY_RIGHT, KEY_BACKSPACE, '4', ']'},
        {'S', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1', '0', '0', '0', '0', KEY_ENTER, 'F', 'N', 'M', 'N'},
    };
    for (const std::vector<KeyWord>& keys : sequences) {
        std::vector<KeyWord> asTyped;
        // Plain characters are turned into the key words the console delivers; values from 0x80 up
        // are passed on unchanged.
        for (KeyWord k : keys) asTyped.push_back(k < 0x80 ? keyWordForChar(static_cast<unsigned char>(k)) : k);
        run(asTyped);
        // Kept as copies before the second run, which opens the view again.
        const std::string readout = fixedRow(READOUT_Y), marker = fixedRow(MARKER_ROW_Y), measurement = fixedRow(MEASUREMENT_ROW_Y);

        // The same keys with one 'w' in front, so the wide picture must reach the same three texts
        // as the fixed one.
        std::vector<KeyWord> wide{keyWordForChar('w')};
        wide.insert(wide.end(), asTyped.begin(), asTyped.end());
        run(wide);
        const WideLayout layout = *wideLayoutFor(160, 50, 5);
        EXPECT_EQ(sceneRow(layout.cursorReadoutRow), readout);
        EXPECT_EQ(sceneRow(layout.markerReadoutRow), marker);
        EXPECT_EQ(sceneRow(layout.measurementRow), measurement);
        // The choice outlasts the run. Without this the next sequence would open wide, and its 'w'
        // would switch to the fixed picture.
        chooseWideTimingPicture(false);
    }
}

TEST_F(WideTimingViewTest, WTogglesAndTheChoiceHoldsForTheNextOpening) {
    run({});
    const Framebuffer opening = graphicsCanvas().pixels();
    // The upper and the lower case letter both toggle, so the pair ends where it began.
    run({keyWordForChar('W'), keyWordForChar('w')});
    EXPECT_EQ(graphicsCanvas().pixels(), opening) << "back in the fixed picture, unchanged";

    // Leaves the view in the wide picture. The next run has no 'w' among its keys, so its readout
    // appears in the scene only if the choice was kept.
    run({keyWordForChar('W')});
    run({KEY_RIGHT, KEY_RIGHT});
    const WideLayout layout = *wideLayoutFor(160, 50, 5);
    EXPECT_EQ(sceneRow(layout.cursorReadoutRow).substr(0, 2), "+2") << "the view opened wide again";
    EXPECT_EQ(graphicsCanvas().pixels(), opening) << "the fixed picture was not drawn on";
}

TEST_F(WideTimingViewTest, ANewTerminalWidthKeepsTheCursorsSample) {
    for (const PictureCaps caps : {PictureCaps{80, 25, false}, PictureCaps{250, 60, false}}) {
        chooseWideTimingPicture(true);
        // The round before has resized the console, so each round goes back to 160 by 50 before
        // the keys are played.
        console.setPictureCaps(PictureCaps{160, 50, false});
        // Fifty samples are inside the 153 of the first window, but a window of 73 centred on the
        // trigger would end 36 after it. The narrow case passes only if the window follows the
        // cursor.
        for (int k = 0; k < 50; ++k) console.key(KEY_RIGHT);
        // Up does nothing; the terminal is resized while the view waits for it.
        console.key(KEY_UP);
        console.key(KEY_ESC);
        // The two keys left are Up and Esc, so the count has to change if keys are added after the
        // steps to the right.
        console.resizeWhenKeysLeft(2, caps);
        try {
            showTimingDiagram(state().capture, defaultChannelNames());
        } catch (const ConsoleClosed&) {
            // Reached if Esc did not end the view and it went on reading keys; the rest of the
            // round still runs.
            ADD_FAILURE() << "the view wanted more keys";
        }
        const WideLayout layout = *wideLayoutFor(caps.columns, caps.rows, 3);
        EXPECT_EQ(widePictureScene().columns, caps.columns);
        EXPECT_EQ(sceneRow(layout.cursorReadoutRow).substr(0, 3), "+50") << caps.columns;
        // The cursor is drawn in the new window.
        const InkPicture& picture = widePictureScene().picture;
        int cursorColumns = 0;
        // Counts along the bottom row, where only a line running the full height arrives. In
        // braille the cursor is one pixel wide, so 1 also rules out a line left over from the old
        // window.
        for (int x = 0; x < picture.width(); ++x) cursorColumns += picture.at(x, picture.height() - 1) == Ink::Cursor ? 1 : 0;
        EXPECT_EQ(cursorColumns, 1) << caps.columns;
    }
}

TEST_F(WideTimingViewTest, SixteenChannelsEachHaveATraceAPulseOfOneSampleShowsZoomedOutAndTabSelectsAny) {
    // A million samples of a count that moves every 64 samples, so channel 15
    // never changes but for one sample.
    constexpr SampleIndex PULSE = 777'777;
    state().capture = testing::rateCapture(1'000'000, 16, 1'000'000, 500'000, [](SampleIndex i) {
        // The count goes no higher than 999,999 >> 6 = 15624, which stays below bit 15, so only
        // the pulse can set that bit.
        return static_cast<std::uint16_t>(((i >> 6) & 0x7FFF) | (i == PULSE ? 0x8000 : 0));
    });
    const ChannelNames names = channelNamesFor(state().capture, {});
    auto view = [&](const std::vector<KeyWord>& keys) {
        testing::runTimingViewScript(console, keys, state().capture, names);
        EXPECT_FALSE(graphicsOpen());
    };
    // Sixteen channels in the 44 rows left over get two rows each, the fewest a trace may have.
    const WideLayout layout = *wideLayoutFor(160, 50, 3, 0, 16);
    ASSERT_EQ(layout.channelRows, 16);
    auto labelCell = [&](int channel, int column) {
        return widePictureScene().cell(column, layout.traceRow(channel) + (layout.traceRows - 1) / 2);
    };
    // Out to the whole capture.
    std::vector<KeyWord> keys{keyWordForChar('w')};
    // Doubling the 153 samples of the opening window passes a million after 13 steps, so twenty
    // presses go beyond what is needed.
    for (int k = 0; k < 20; ++k) keys.push_back(keyWordForChar('-'));
    view(keys);
    for (int channel = 0; channel < 16; ++channel) {
        std::string label;
        for (int column = 0; column < 5; ++column) label += labelCell(channel, column).character;
        char expected[8];
        // The padding makes the text six characters for one digit or two. Five are compared, so
        // channel 15 is checked as "15 D1".
        std::snprintf(expected, sizeof expected, "%2d D%-2d", channel, channel);
        EXPECT_EQ(label, std::string(expected).substr(0, 5)) << channel;
    }
    const InkPicture& picture = widePictureScene().picture;
    // Taken from the label as drawn, so the check does not depend on how sixteen channels are
    // given their inks.
    const Ink ink15 = labelCell(15, 0).ink;
    const int top = (1 + 15 * layout.traceRows) * 4;
    const int height = layout.traceRows * 4;
    int highColumns = 0;
    for (int x = 0; x < picture.width(); ++x) {
        bool high = false;
        // The upper half of the trace is the high level. The picture is 306 pixels wide, so a
        // column stands for some 3268 samples, and a single high one among them must still light
        // it.
        for (int y = top; y < top + height / 2; ++y) high = high || picture.at(x, y) == ink15;
        if (!high) continue;
        ++highColumns;
    }
    EXPECT_EQ(highColumns, 1) << "the one-sample pulse, and nothing else, reaches channel 15's high level";
    // Tab steps through every channel; the selected label is shown inverse.
    for (const auto& [selectKeys, channel] : std::vector<std::pair<std::vector<KeyWord>, int>>{
             {std::vector<KeyWord>(12, KEY_TAB), 11}, {std::vector<KeyWord>(16, KEY_TAB), 15}, {{keyWordForChar('7')}, 7}}) {
        // Each opening starts with no channel selected: the first Tab takes channel 0, so twelve
        // reach 11 and sixteen reach 15. A digit selects its channel directly.
        chooseWideTimingPicture(true);
        view(selectKeys);
        for (int c = 0; c < 16; ++c) EXPECT_EQ(labelCell(c, 1).inverse, c == channel) << "selected " << channel << ", label " << c;
    }
}

}  // namespace
}  // namespace zap

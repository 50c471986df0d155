/*
 * Feeds scripted keys to the timing view and checks what it leaves behind: pixels, recorded text
 * runs and the text screen. The fixture starts its tests with a fresh canvas; run() plays keys
 * through the whole view, while windowPicture() draws one window directly as a reference. Both
 * write to one shared canvas, so a test must copy or read the view's picture before asking for a
 * reference. cursorSeen() works the window position back from the cursor column and the readout,
 * which lets the key tables state expected sample numbers. The later tests push extreme ranges
 * through the view and through the paging arithmetic alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/start_up_state.h"
#include "views/timing_diagram.h"
#include "views/timing_window.h"
#include "support/key_script.h"
#include "support/rate_capture.h"
#include "support/timing_view_script.h"

namespace zap {

using testing::typed;
using testing::times;
using testing::operator+;
namespace {

constexpr PictureCaps TERMINAL_160X50{160, 50, false};
// The readout with the cursor on trigger sample 4094. The start-up pattern counts in five bits and
// advances every two samples, so 4094 / 2 = 2047, whose low five bits are all set, reads 001f.
constexpr const char* START_UP_READOUT = "   +0     +0.000     001f   0000 0000 0001 1111";

// Returns a copy, so a picture kept by a test does not change when something else is drawn.
Framebuffer picture() { return graphicsCanvas().pixels(); }

// The screen's text from the start of this row, as many characters as
// expected holds, following it across the rows where it wrapped.
std::string wrappedText(int row, const std::string& expected) {
    std::string text;
    // Rows and columns count from 1. Character n stands n / COLUMNS rows below the start, so n =
    // COLUMNS is the first character of the next row.
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const int r = row + static_cast<int>(n) / TextScreen::COLUMNS;
        // Text that would run off the bottom comes back shorter than expected and fails the
        // caller's comparison.
        if (r > TextScreen::ROWS) break;
        text += textScreen().at(1 + static_cast<int>(n) % TextScreen::COLUMNS, r);
    }
    return text;
}

// If several runs share the row, the one recorded last wins; a row without text gives nullopt.
std::optional<TextRun> textRunAt(int y) {
    std::optional<TextRun> found;
    for (const TextRun& run : graphicsCanvas().textRuns())
        if (run.y == y) found = run;
    return found;
}

// Where the view left its cursor, read back from the picture: the cursor is
// the only thing drawn on the bottom line, and the readout names its sample.
struct CursorSeen {
    int x = -1;
    int index = -1;
    int leftIndex = -1;
    std::string readout;
};

// Must run before the canvas is redrawn. It returns a value, so it cannot use the ASSERT macros; a
// missing readout is recorded as a failure and the fields not yet read stay at -1. With several
// lit columns the count check fails and x is the rightmost.
CursorSeen cursorSeen() {
    CursorSeen seen;
    int columns = 0;
    for (int x = 0; x < GRAPHICS_WIDTH; ++x)
        if (graphicsPixel(x, CURSOR_BOTTOM_Y)) {
            seen.x = x;
            ++columns;
        }
    EXPECT_EQ(columns, 1) << "cursor columns on the bottom line";
    const std::optional<TextRun> readout = textRunAt(READOUT_Y);
    if (!readout) {
        ADD_FAILURE() << "no readout";
        return seen;
    }
    seen.readout = readout->text;
    // The first five characters are the signed offset from the trigger: "   +1" gives 4095. stoi
    // accepts the leading blanks and the plus sign.
    seen.index = std::stoi(readout->text.substr(0, 5)) + TRIGGER_INDEX;
    // Holds for the opening zoom level, where a sample is two columns wide: x = 330 is position
    // (330 - 20) / 2 = 155, so sample 4094 there means the window starts at 3939.
    seen.leftIndex = seen.index - (seen.x - TRACE_LEFT_X) / 2;
    return seen;
}

// The canvas is shared by the whole process, so it is reset before and after each test; otherwise
// one test's picture could satisfy or break the checks of another.
class TimingDiagramTest : public testing::StartUpStateTest {
protected:
    TimingDiagramTest() {
        resetGraphicsForTests();
        console.setPictureCaps(TERMINAL_160X50);
    }
    ~TimingDiagramTest() override { resetGraphicsForTests(); }

    // Opens the view, presses the keys and leaves with Esc; the picture
    // stays readable after that.
    void run(const std::vector<KeyWord>& keys) {
        testing::runTimingViewScript(console, keys, state().capture);
        // A key left over would mean the view ended before the script did, and the picture would
        // belong to some earlier step.
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_FALSE(graphicsOpen());
    }
    // The picture of the window alone, without cursor and readout.
    Framebuffer windowPicture(int leftIndex) {
        // Overwrites whatever run() left on the canvas.
        drawTimingWindow(state().capture, openingLevelAt(leftIndex, leftIndex));
        return picture();
    }
    // The opening zoom level's window from leftIndex, the cursor on a sample.
    static TimingViewState openingLevelAt(int leftIndex, int cursorIndex) {
        TimingViewState view;
        view.leftIndex = leftIndex;
        view.cursorIndex = cursorIndex;
        return view;
    }
};

TEST_F(TimingDiagramTest, CaptureWithoutTriggerSaysSoUnderTheReadoutAndNowhereElse) {
    // The reference has to be drawn before the flag is set, since both pictures come from the same
    // capture.
    const Framebuffer withTrigger = windowPicture(3939);
    EXPECT_FALSE(textRunAt(NO_TRIGGER_Y));
    state().capture.noTrigger = true;
    const Framebuffer without = windowPicture(3939);
    const std::optional<TextRun> note = textRunAt(NO_TRIGGER_Y);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, NO_TRIGGER_NOTE);
    int changed = 0;
    for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
        for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
            if (withTrigger.pixel(x, y) == without.pixel(x, y)) continue;
            ++changed;
            ASSERT_TRUE(y >= NO_TRIGGER_Y && y < CURSOR_TOP_Y) << x << "," << y;
        }
    // Without this the test would also pass if the flag changed no pixel at all.
    EXPECT_GT(changed, 0);
}

TEST_F(TimingDiagramTest, OpeningAfterStartUpCentresTheTriggerSample) {
    run({});
    // Taken before windowPicture() draws over it. The expected numbers follow from centring: 4094
    // - 155 = 3939 on the left, cursor column 20 + 2 * 155 = 330.
    const Framebuffer shown = picture();
    const std::optional<TextRun> title = textRunAt(TITLE_Y);
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, (TextRun{211, 5, "ZAP LOGIC ANALYZER - TIMING"}));
    const std::optional<TextRun> readout = textRunAt(READOUT_Y);
    ASSERT_TRUE(readout);
    EXPECT_EQ(*readout, (TextRun{131, 20, START_UP_READOUT}));
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        const std::optional<TextRun> label = textRunAt(labelY(channel));
        ASSERT_TRUE(label);
        EXPECT_EQ(*label, (TextRun{2, labelY(channel), std::to_string(channel)}));
    }

    // Against the window at 3939 alone, the view differs in the cursor
    // column x = 330 over y 40..199 and nowhere else outside the readout bar.
    const Framebuffer window = windowPicture(3939);
    for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
        for (int x = 0; x < GRAPHICS_WIDTH; ++x) {
            const bool inReadoutBar = x >= 131 && x <= 507 && y >= 20 && y <= 28;
            if (inReadoutBar) continue;
            const bool cursor = x == 330 && y >= 40 && y <= 199;
            // Checks both directions: each pixel of the cursor column must differ from the bare
            // window, even where it crosses a trace, so the cursor has to invert rather than just
            // set pixels. Everywhere else nothing may differ.
            EXPECT_EQ(shown.pixel(x, y) != window.pixel(x, y), cursor) << x << "," << y;
        }
    // The readout's pixels are its text: the window's picture holds none there.
    int readoutPixels = 0;
    for (int y = 20; y <= 28; ++y)
        for (int x = 131; x <= 507; ++x) readoutPixels += shown.pixel(x, y) ? 1 : 0;
    // The readout has 47 characters, so this asks for more than one lit pixel per character on
    // average.
    EXPECT_GT(readoutPixels, 47);
}

TEST_F(TimingDiagramTest, ChannelZeroOfTheStartUpPatternHasNoVerticalEdges) {
    const Framebuffer window = windowPicture(3939);
    for (int p = 0; p < WINDOW_POSITIONS - 1; ++p) {
        // Channel 0 is bit 0 of a counter that advances every two samples. Position 0 is sample
        // 3939, 3939 / 2 = 1969 is odd, so columns 20 and 21 are high; samples 3940 and 3941 give
        // 1970, so columns 22 to 25 are low.
        const bool high = (((3939 + p) / 2) & 1) != 0;
        for (int x : {20 + 2 * p, 21 + 2 * p}) {
            EXPECT_EQ(window.pixel(x, 43), high) << x;
            EXPECT_EQ(window.pixel(x, 47), !high) << x;
            // The rows between the high line at 43 and the low line at 47 stay dark even where the
            // level changes.
            for (int y = 44; y <= 46; ++y) EXPECT_FALSE(window.pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_FALSE(window.pixel(19, 43) || window.pixel(19, 47));
}

TEST_F(TimingDiagramTest, TheLastWindowPositionIsNeverTraced) {
    // The window has 310 positions of two columns. Position 309 would fill columns 638 and 639,
    // which stay empty; column 637 is the end of position 308 and must still be traced, whether
    // the window is near the start, the middle or the end of the array.
    for (int left : {1, 3939, 7881}) {
        const Framebuffer window = windowPicture(left);
        for (int channel = 0; channel < CHANNEL_COUNT; ++channel)
            for (int x : {638, 639})
                for (int y = labelY(channel); y < labelY(channel) + CHANNEL_SPACING; ++y)
                    EXPECT_FALSE(window.pixel(x, y)) << "left " << left << " x " << x << " y " << y;
        EXPECT_TRUE(window.pixel(637, traceY(0, true)) || window.pixel(637, traceY(0, false))) << left;
    }
}

TEST_F(TimingDiagramTest, AConstantChannelIsOneSegmentToTheEndOfTheTraces) {
    // Only bit 2 is set, so channel 2 must be high and channel 0 low over the whole width, with no
    // gap between samples.
    state().capture.fillSamples(0x0004);
    const Framebuffer window = windowPicture(3939);
    // Right of the channel labels.
    for (int x = 12; x < GRAPHICS_WIDTH; ++x) {
        const bool traced = x >= 20 && x <= 637;
        EXPECT_EQ(window.pixel(x, traceY(2, true)), traced) << x;
        EXPECT_FALSE(window.pixel(x, traceY(2, false))) << x;
        EXPECT_EQ(window.pixel(x, traceY(0, false)), traced) << x;
    }
}

TEST_F(TimingDiagramTest, CursorDrawnTwiceLeavesThePictureUnchanged) {
    const Framebuffer window = windowPicture(3939);
    // The left edge, the centre and the right edge of the window. The window is drawn once before
    // the loop, so anything a pair of toggles failed to restore would also show in the next round.
    for (int cursor : {3939, 4094, 4248}) {
        toggleTimingCursor(openingLevelAt(3939, cursor));
        EXPECT_NE(picture(), window);
        toggleTimingCursor(openingLevelAt(3939, cursor));
        EXPECT_EQ(picture(), window) << cursor;
    }
}

TEST_F(TimingDiagramTest, EndAfterACaptureTracesUpToSample8188) {
    setRange(1, 8190);
    run({KEY_END});
    const CursorSeen seen = cursorSeen();
    // The last window position shows lastIndex: 8190 - 309 = 7881.
    EXPECT_EQ(seen.leftIndex, 7881);
    EXPECT_EQ(seen.index, 7881 + WINDOW_CENTRE);
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        // Column 635 ends position 307, which is sample 7881 + 307 = 8188. Samples 8189 and 8190
        // have positions in the window, and the cursor can reach them, but no trace is drawn
        // there.
        EXPECT_TRUE(graphicsPixel(635, traceY(channel, true)) || graphicsPixel(635, traceY(channel, false)));
        for (int x = 636; x < GRAPHICS_WIDTH; ++x) {
            EXPECT_FALSE(graphicsPixel(x, traceY(channel, true))) << x;
            EXPECT_FALSE(graphicsPixel(x, traceY(channel, false))) << x;
        }
    }
}

TEST_F(TimingDiagramTest, KeysMoveTheWindowAndTheCursorWithinTheirBounds) {
    // From 4094 the right edge at 4248 is 154 steps away and the left edge at 3939 is 155, so the
    // cases that add one more press run past both edges.
    const std::vector<KeyWord> right155(155, KEY_RIGHT);
    const std::vector<KeyWord> left155(155, KEY_LEFT);
    // The window moves first and is held within the range; the cursor then keeps its sample if
    // that is still visible and otherwise goes to position 155. PgUp gives 3939 - 150 = 3789,
    // where 4094 is position 305 and stays. Home gives 1, where 4094 is outside, so the cursor
    // goes to 1 + 155 = 156. With firstIndex 8000, Home would run off the array, so the window
    // stops at 8192 - 310 = 7882.
    struct Case {
        const char* what;
        int first, last;
        std::vector<KeyWord> keys;
        int leftIndex, cursorIndex;
    } const cases[] = {
        {"opening after start-up", 1, 8191, {}, 3939, 4094},
        {"opening with firstIndex 4000", 4000, 8190, {}, 4000, 4094},
        {"Right steps the cursor", 1, 8191, {KEY_RIGHT}, 3939, 4095},
        {"Left steps the cursor", 1, 8191, {KEY_LEFT, KEY_LEFT}, 3939, 4092},
        {"Right stops at the right edge", 1, 8191, right155 + std::vector<KeyWord>{KEY_RIGHT}, 3939, 4248},
        {"Left stops at the left edge", 1, 8191, left155 + std::vector<KeyWord>{KEY_LEFT}, 3939, 3939},
        {"Up and Down do nothing", 1, 8191, {KEY_UP, KEY_DOWN, KEY_F1}, 3939, 4094},
        {"Home, cursor to the centre", 1, 8191, {KEY_HOME}, 1, 156},
        {"PgUp after Home stays", 1, 8191, {KEY_HOME, KEY_PGUP}, 1, 156},
        {"PgUp keeps a cursor still inside", 1, 8191, {KEY_PGUP}, 3789, 4094},
        {"PgUp stops at firstIndex", 3900, 8191, {KEY_PGUP}, 3900, 4094},
        {"PgDn keeps a cursor still inside", 1, 8191, {KEY_PGDN}, 4089, 4094},
        {"End after a capture", 1, 8190, {KEY_END}, 7881, 8036},
        {"End, then the cursor reaches 8190", 1, 8190, std::vector<KeyWord>{KEY_END} + std::vector<KeyWord>(160, KEY_RIGHT), 7881, 8190},
        {"PgDn after End stays", 1, 8190, {KEY_END, KEY_PGDN}, 7881, 8036},
        {"keypad 5 comes back, cursor recentred", 1, 8191, {KEY_HOME, KEY_KEYPAD5}, 3939, 4094},
        {"keypad 5 keeps a cursor inside", 1, 8191, {KEY_RIGHT, KEY_PGUP, KEY_KEYPAD5}, 3939, 4095},
        {"keypad digits with Num Lock", 1, 8191, {0x5133, 0x4D36}, 4089, 4095},
        {"Home past the end is kept inside the array", 8000, 8190, {KEY_HOME}, 7882, 8037},
    };
    for (const Case& c : cases) {
        // The range has to be set before the view opens, because it already limits the opening
        // window, as the case with firstIndex 4000 shows.
        setRange(c.first, c.last);
        run(c.keys);
        const CursorSeen seen = cursorSeen();
        EXPECT_EQ(seen.leftIndex, c.leftIndex) << c.what;
        EXPECT_EQ(seen.index, c.cursorIndex) << c.what;
    }
}

TEST_F(TimingDiagramTest, CursorStepRestoresTheOldColumn) {
    run({KEY_RIGHT});
    const Framebuffer shown = picture();
    // Read before windowPicture() below replaces the view's picture.
    const CursorSeen seen = cursorSeen();
    EXPECT_EQ(seen.x, 332);
    EXPECT_EQ(seen.readout.substr(0, 5), "   +1");
    const Framebuffer window = windowPicture(3939);
    for (int y = 40; y <= 199; ++y) {
        EXPECT_EQ(shown.pixel(330, y), window.pixel(330, y)) << y;
        EXPECT_NE(shown.pixel(332, y), window.pixel(332, y)) << y;
    }
}

// A match is put at position 155 unless the range prevents it. Forward from 4094 the next 0x10 is
// 64 * 64 + 32 = 4128, so the window starts at 3973; in reverse the first one met is 64 * 63 + 33
// = 4065. After Home, reverse finds 97, and 97 - 155 lies below firstIndex, so the window stays at
// 1. Typing a leading 1 asks for a bit the pattern does not set, so nothing matches, and the blank
// after it answers the message.
TEST_F(TimingDiagramTest, SearchPlacesTheResultWithinTheBounds) {
    // Exact 0x10 samples sit at 64k + 32 and 64k + 33, exact 0x1f at 64k + 62, 63.
    struct Case {
        const char* what;
        int first, last;
        std::vector<KeyWord> keys;
        int leftIndex, cursorIndex;
    } const cases[] = {
        {"nothing to type: the cursor's own sample", 1, 8191, typed("s\rf"), 3939, 4094},
        {"a match lands at position 155", 1, 8191, typed("s0000000000010000\rf"), 4128 - 155, 4128},
        {"reverse", 1, 8191, typed("S0000000000010000\rR"), 4065 - 155, 4065},
        {"near firstIndex: left of the centre", 1, 8191, std::vector<KeyWord>{KEY_HOME} + typed("s0000000000010000\rr"), 1, 97},
        {"near lastIndex: right of the centre", 1, 8190, std::vector<KeyWord>{KEY_END} + typed("s0000000000011111\rf"), 7881, 8062},
        {"not found: centred on the cursor", 1, 8191, std::vector<KeyWord>{KEY_RIGHT} + typed("s1\rf "), 3940, 4095},
        {"not found near the start", 1, 8191, std::vector<KeyWord>{KEY_HOME} + typed("s1\rf "), 1, 156},
    };
    for (const Case& c : cases) {
        setRange(c.first, c.last);
        run(c.keys);
        const CursorSeen seen = cursorSeen();
        EXPECT_EQ(seen.leftIndex, c.leftIndex) << c.what;
        EXPECT_EQ(seen.index, c.cursorIndex) << c.what;
        // The search ran on the text screen with graphics closed.
        EXPECT_EQ(textScreen().rowText(2), "                        ZAP LOGIC ANALYZER DATA SEARCH") << c.what;
    }
}

TEST_F(TimingDiagramTest, GraphicsThatCannotStartShowTheErrorAndWaitForAKey) {
    struct Case {
        std::optional<PictureCaps> caps;
        int code;
    } const cases[] = {
        {std::nullopt, GRAPHICS_NOT_DETECTED},
        {PictureCaps{40, 12, false}, GRAPHICS_DISPLAY_TOO_SMALL},
    };
    for (const Case& c : cases) {
        resetGraphicsForTests();
        // Both cases expect the message in row 1, so the first one's text must not remain for the
        // second to find.
        textScreen().clear();
        console.setPictureCaps(c.caps);
        console.key(KEY_F1);  // a key without a character, taken whole
        showTimingDiagram(state().capture);
        EXPECT_EQ(console.keysLeft(), 0u);
        const std::string message = std::string("graphics error: ") + grapherrormsg(c.code);
        EXPECT_EQ(wrappedText(1, message), message);
        // The prompt follows on the row after the message: row 2 if the message is shorter than a
        // row, one lower for each row it wraps into.
        EXPECT_EQ(textScreen().rowText(2 + static_cast<int>(message.size()) / TextScreen::COLUMNS), "press any key");
        EXPECT_FALSE(graphicsOpen());
        // An empty framebuffer shows that nothing was drawn before the start failed.
        EXPECT_EQ(picture(), Framebuffer{});
        EXPECT_FALSE(keyReady());
    }
}

// Graphics goes away while the search has the screen.
class PictureLostDuringSearch : public ScriptedConsole {
public:
    // Decides by what the text screen shows. The first opening succeeds because the search title
    // is not there yet; the reopening fails because the title is still in row 2.
    std::optional<PictureCaps> pictureCaps() override {
        if (textScreen().rowText(2).find("DATA SEARCH") != std::string::npos) return std::nullopt;
        return TERMINAL_160X50;
    }
};

TEST_F(TimingDiagramTest, GraphicsThatCannotReopenAfterASearchEndTheView) {
    PictureLostDuringSearch lost;
    // There is no Esc in the script: s, Enter and f run the search, the blank answers the error
    // message, and the view must then end by itself. That is why run() is not used here.
    for (KeyWord k : typed("s\rf ")) lost.key(k);
    showTimingDiagram(state().capture);
    EXPECT_EQ(lost.keysLeft(), 0u);
    EXPECT_FALSE(graphicsOpen());
    // The message starts on a line of its own below the search's prompt.
    const std::string message = std::string("graphics error: ") + grapherrormsg(GRAPHICS_NOT_DETECTED);
    EXPECT_EQ(textScreen().rowText(8), std::string(19, ' ') + "Search Forward or Reverse (F/R)?");
    EXPECT_EQ(wrappedText(9, message), message);
    EXPECT_EQ(textScreen().rowText(10 + static_cast<int>(message.size()) / TextScreen::COLUMNS), "press any key");
}

// A capture a key ended early leaves a narrow or empty window, and a data
// file can bring anything: the window and the cursor stay inside the array.
TEST_F(TimingDiagramTest, NarrowEmptyAndWildRangesStayInsideTheArray) {
    // Besides ordinary narrow ranges these are reversed, wholly outside the array, or at the
    // limits of 16 bits.
    struct Range {
        int first, last;
    } const ranges[] = {
        {4090, 8190}, {8000, 8190}, {8191, 8190}, {8191, 8191}, {0, 0},      {-32768, 32767},
        {32767, -32768}, {-100, -50}, {9000, 9100}, {5000, 4000}, {4094, 4100}, {0, 8191},
    };
    // The searches end with Up because it suits both outcomes: it answers the message when nothing
    // is found, and does nothing in the view otherwise.
    const std::vector<KeyWord> keySets[] = {
        {},
        {KEY_HOME},
        {KEY_END},
        {KEY_PGUP, KEY_LEFT},
        {KEY_PGDN, KEY_RIGHT},
        {KEY_KEYPAD5},
        {KEY_END, KEY_PGUP, KEY_PGUP},
        {KEY_HOME, KEY_PGDN, KEY_PGDN},
        typed("s\rf") + std::vector<KeyWord>{KEY_UP},
        typed("s\rr") + std::vector<KeyWord>{KEY_UP},
        typed("s1\rf") + std::vector<KeyWord>{KEY_UP},
    };
    for (const Range& r : ranges) {
        for (const auto& keys : keySets) {
            setRange(r.first, r.last);
            run(keys);
            SCOPED_TRACE(::testing::Message() << "first " << r.first << " last " << r.last);
            const CursorSeen seen = cursorSeen();
            EXPECT_GE(seen.leftIndex, 0);
            EXPECT_LE(seen.leftIndex, WINDOW_LAST_LEFT);
            EXPECT_GE(seen.index, seen.leftIndex);
            // With the window at most at 7882 this also keeps the cursor at or below 7882 + 309 =
            // 8191, the last sample.
            EXPECT_LE(seen.index, seen.leftIndex + WINDOW_POSITIONS - 1);
        }
    }
}

TEST(TimingWindows, EveryMoveKeepsTheWindowInsideTheArray) {
    // Values on both sides of each limit: the array's start and end, the window's width of 310,
    // the last left index 7882, and the 16-bit extremes, where adding or subtracting a page would
    // overflow 16-bit arithmetic.
    const int values[] = {-32768, -309, -1, 0, 1, 308, 309, 3939, 7881, 7882, 7883, 8190, 8191, 8192, 32767};
    const ViewMove moves[] = {ViewMove::Home,     ViewMove::PageUp,     ViewMove::Centre,     ViewMove::End,
                              ViewMove::PageDown, ViewMove::CursorLeft, ViewMove::CursorRight};
    for (int left : values)
        for (int first : values)
            for (int last : values) {
                for (ViewMove move : moves) {
                    const SampleIndex l = TIMING_PAGING.afterMove(move, left, first, last);
                    EXPECT_TRUE(l >= 0 && l <= WINDOW_LAST_LEFT) << left << " " << first << " " << last;
                }
                const SampleIndex found = TIMING_PAGING.forResult(left, first, last);
                EXPECT_TRUE(found >= 0 && found <= WINDOW_LAST_LEFT) << left << " " << first << " " << last;
            }
}

TEST_F(TimingDiagramTest, MoreChannelsThanRowsScrollToTheSelectedOne) {
    // Each sample holds its own index, and there are sixteen channels while fourteen rows fit.
    state().capture = testing::rateCapture(10'000, 16, 1'000'000, 5'000, [](SampleIndex i) { return static_cast<std::uint16_t>(i); });
    auto labels = [] {
        std::vector<std::string> shown;
        // Looks at more rows than fit, so a label drawn below the fourteenth would make the list
        // too long.
        for (int row = 0; row < 16; ++row)
            if (const std::optional<TextRun> label = textRunAt(labelY(row))) shown.push_back(label->text);
        return shown;
    };
    // The selected channel's label carries a mark.
    auto channels = [](int first, int count, int selected = -1) {
        std::vector<std::string> names;
        for (int k = first; k < first + count; ++k) names.push_back(std::to_string(k) + (k == selected ? ">" : ""));
        return names;
    };
    struct Case {
        const char* what;
        // The first Tab selects channel 0, so the sixteenth selects 15 and the seventeenth none.
        // Scrolling goes just far enough to show the selection: 15 - 14 + 1 = 2 is the first
        // channel shown.
        std::vector<KeyWord> keys;
        std::vector<std::string> labels;
    } const cases[] = {
        {"as many as fit from channel 0", {}, channels(0, 14)},
        {"digit 9 is among them", typed("9"), channels(0, 14, 9)},
        {"Tab to channel 15 scrolls it in", std::vector<KeyWord>(16, KEY_TAB), channels(2, 14, 15)},
        {"one Tab more: none selected, from channel 0 again", std::vector<KeyWord>(17, KEY_TAB), channels(0, 14)},
    };
    for (const Case& c : cases) {
        resetGraphicsForTests();
        run(c.keys);
        EXPECT_EQ(labels(), c.labels) << c.what;
    }
}

}  // namespace
}  // namespace zap

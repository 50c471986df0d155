/*
 * Drives the timing view's zoom, marker, channel selection, edge jumps, measurements and repeated
 * search with scripted keys. The main check is expectPictureOf(): it draws a hand-written view
 * state from scratch and requires the same pixels and texts that the view reached key by key, so
 * leftovers of incremental drawing show up. That redraw replaces the view's picture, so
 * cursorSeen() has to be read first. Captures come from the start-up pattern, from a single step,
 * or from the simulator sampled at the capture's own period. Canvas and remembered search outlive
 * a view, so they are reset between tests and, where it matters, between cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/pc/signal_simulator.h"
#include "views/pattern_search.h"
#include "views/start_up_state.h"
#include "views/timing_diagram.h"
#include "views/timing_window.h"
#include "support/key_script.h"
#include "support/timing_view_script.h"

namespace zap {

using testing::typed;
using testing::times;
using testing::operator+;

// GoogleTest finds this through the namespace of TextRun, so it has to stand outside the unnamed
// namespace. It makes a failed comparison show position and text.
void PrintTo(const TextRun& run, std::ostream* os) { *os << "{" << run.x << "," << run.y << " \"" << run.text << "\"}"; }

namespace {

constexpr PictureCaps TERMINAL_160X50{160, 50, false};

// The last run recorded on the row wins; nullopt means that the row has no text.
std::optional<std::string> textAt(int y) {
    std::optional<std::string> found;
    for (const TextRun& run : graphicsCanvas().textRuns())
        if (run.y == y) found = run.text;
    return found;
}

// The cursor's sample from the readout, and its column from the line just
// below the readout's band, where nothing else is drawn.
struct CursorSeen {
    int index = -1;
    int x = -1;
};

// Records no failure itself: a missing cursor or readout leaves -1, which the callers' comparisons
// reject. The marker is dotted on even lines and the line read here is odd, so a marker is not
// taken for the cursor.
CursorSeen cursorSeen() {
    CursorSeen seen;
    for (int x = 0; x < GRAPHICS_WIDTH; ++x)
        if (graphicsPixel(x, CURSOR_TOP_Y + 1)) seen.x = x;
    if (const std::optional<std::string> readout = textAt(READOUT_Y)) seen.index = std::stoi(readout->substr(0, 5)) + TRIGGER_INDEX;
    return seen;
}

// Builds an expected state. Left out, zoom is the opening level and there is neither marker nor
// channel, which is also what a removed marker or a deselected channel must give.
TimingViewState stateOf(int left, int cursor, int zoom = OPENING_ZOOM, std::optional<int> marker = std::nullopt,
                        std::optional<int> channel = std::nullopt) {
    TimingViewState state;
    state.leftIndex = static_cast<std::int16_t>(left);
    state.cursorIndex = static_cast<std::int16_t>(cursor);
    state.zoom = zoom;
    if (marker) state.marker = static_cast<std::int16_t>(*marker);
    state.channel = channel;
    return state;
}

// The last search is remembered beyond the view that ran it, so it is forgotten before and after
// each test along with the canvas. Otherwise N could repeat a search from another test.
class TimingMeasuringTest : public testing::StartUpStateTest {
protected:
    TimingMeasuringTest() {
        resetGraphicsForTests();
        forgetLastSearchForTests();
        console.setPictureCaps(TERMINAL_160X50);
    }
    ~TimingMeasuringTest() override {
        resetGraphicsForTests();
        forgetLastSearchForTests();
    }

    void run(const std::vector<KeyWord>& keys) {
        testing::runTimingViewScript(console, keys, state().capture);
        EXPECT_EQ(console.keysLeft(), 0u);
    }

    // The view left exactly the picture that this state draws from scratch:
    // pixels and texts.
    void expectPictureOf(const TimingViewState& expected, const std::string& what) {
        // Pixels and texts are copied first, because drawTimingPicture() draws on the same canvas.
        const Framebuffer shown = graphicsCanvas().pixels();
        const std::vector<TextRun> texts = graphicsCanvas().textRuns();
        drawTimingPicture(state().capture, expected);
        // Compared inside EXPECT_TRUE so that a failure names the case instead of printing two
        // whole framebuffers.
        EXPECT_TRUE(graphicsCanvas().pixels() == shown) << what;
        EXPECT_EQ(graphicsCanvas().textRuns(), texts) << what;
    }

    // Channel 0 high from `from` on, all else low.
    void stepAt(int from) {
        // Gives exactly one change in the whole array, at sample `from`, provided that it is above
        // 0.
        for (int i = 0; i < RING_SIZE; ++i) state().capture.setSample(i, i >= from ? 1 : 0);
    }

    // The simulator's lines sampled at the capture's own period, as the
    // sampler stores them, the trigger sample at simulator time `triggerMs`.
    void simulatorCapture(double triggerMs) {
        Capture& c = state().capture;
        for (int i = 0; i < RING_SIZE; ++i) {
            // Nanoseconds: the timer period is in microseconds, and samples before the trigger get
            // earlier times than triggerMs.
            const double t = triggerMs * 1e6 + (i - TRIGGER_INDEX) * static_cast<double>(c.timeBase.timerPeriod()) * 1e3;
            // Early samples can lie before time 0: the trigger is about 0.69 s into the array,
            // more than the 0.1 s or 0.4 s passed in. Adding ten whole periods makes the time
            // positive without changing the phase.
            c.setSample(i, sampleWordFor(simulatorStatusByte(static_cast<std::int64_t>(t) + 10 * SIMULATOR_PERIOD_NS)));
        }
    }
};

TEST_F(TimingMeasuringTest, ZoomingOutAndBackInGivesTheOpeningPictureBack) {
    run({});
    const Framebuffer opening = graphicsCanvas().pixels();
    const std::vector<TextRun> openingTexts = graphicsCanvas().textRuns();
    // Each script has as many steps in as out, and = counts as +. None goes past an end of the
    // zoom range, where a step would be lost and the way back would not match.
    for (const auto& keys : {typed("-+"), typed("-="), typed("--++"), typed("----++++"), typed("----=+=+")}) {
        resetGraphicsForTests();
        run(keys);
        EXPECT_TRUE(graphicsCanvas().pixels() == opening);
        EXPECT_EQ(graphicsCanvas().textRuns(), openingTexts);
    }
    // The level shows at the right of the title row when it is not the opening one.
    run(typed("-"));
    // The title shares this row, so the level is looked up by its text and not by its y.
    std::optional<TextRun> shown;
    for (const TextRun& run : graphicsCanvas().textRuns())
        if (run.text == "1:1") shown = run;
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, (TextRun{614, TITLE_Y, "1:1"}));
}

TEST_F(TimingMeasuringTest, KeysChangeTheViewStateAsTheyShould) {
    // Num Lock gives keypad keys a character, yet keypad 4 must step the cursor while a typed 4
    // selects a channel, so the view has to tell the two apart by more than the character.
    const KeyWord KEYPAD_4_NUM_LOCK = 0x4B34;
    const KeyWord KEYPAD_0_NUM_LOCK = 0x5230;
    const KeyWord KEYPAD_DOT_NUM_LOCK = 0x532E;
    // Zooming keeps the cursor near column 330, 310 columns from the left edge. At 1:1 the window
    // starts at 4094 - 310 = 3784. At four columns a sample 310 / 4 is cut to 77, giving 4094 - 77
    // = 4017 and x = 20 + 77 * 4 = 328. Zoomed out, Right goes to the first sample of the next
    // column: at 1:16 sample 4094 is in column 255, so the cursor moves to 256 * 16 = 4096.
    struct Case {
        const char* what;
        int first, last;
        std::vector<KeyWord> keys;
        // Paging moves 300 columns, so three PgDn at 1:4 go from 2854 to 4054 and 5254, then stop
        // at 5711, whose 2480 samples end at 8190. The second page leaves 4094 behind and
        // recentres the cursor at 5254 + 1240 = 6494; the third keeps it.
        TimingViewState expected;
        // Checked separately because several samples can share a column: at 1:4 from 5711, sample
        // 6494 is (6494 - 5711) / 4 = 195 columns in, so x = 215.
        int cursorX;
    } const cases[] = {
        {"- keeps the cursor's sample and column", 1, 8191, typed("-"), stateOf(3784, 4094, 3), 330},
        {"+ as far as the array allows", 1, 8191, typed("+"), stateOf(4017, 4094, 1), 328},
        {"+ twice: 8 columns a sample", 1, 8191, typed("++"), stateOf(4056, 4094, 0), 324},
        {"+ past the finest level stays", 1, 8191, typed("+++"), stateOf(4056, 4094, 0), 324},
        {"whole array at the coarsest level", 1, 8191, typed("------"), stateOf(0, 4094, 7), 275},
        {"Right at 1:16: the next column's first sample", 1, 8191, typed("-----") + std::vector<KeyWord>{KEY_RIGHT},
         stateOf(0, 4096, 7), 276},
        {"Left at 1:16: the column before's first sample", 1, 8191, typed("-----") + std::vector<KeyWord>{KEY_LEFT},
         stateOf(0, 4064, 7), 274},
        {"Right at 1:16 stops at the last column", 1, 8191, typed("-----") + times(300, KEY_RIGHT), stateOf(0, 8176, 7), 531},
        {"Right at 1:2", 1, 8191, typed("--") + std::vector<KeyWord>{KEY_RIGHT}, stateOf(3474, 4096, 4), 331},
        {"Right at 8:1 steps a sample", 1, 8191, typed("++") + std::vector<KeyWord>{KEY_RIGHT}, stateOf(4056, 4095, 0), 332},
        {"Home at 1:1, cursor to the centre", 1, 8191, typed("-") + std::vector<KeyWord>{KEY_HOME}, stateOf(1, 311, 3), 330},
        {"End at 1:1", 1, 8190, typed("-") + std::vector<KeyWord>{KEY_END}, stateOf(7571, 7881, 3), 330},
        {"PgUp at 1:1 steps 300", 1, 8191, typed("-") + std::vector<KeyWord>{KEY_PGUP}, stateOf(3484, 4094, 3), 630},
        {"PgDn at 1:4 stops at lastIndex", 1, 8190, typed("---") + times(3, KEY_PGDN), stateOf(5711, 6494, 5), 215},
        {"keypad 5 at 1:1", 1, 8191, typed("-") + std::vector<KeyWord>{KEY_HOME, KEY_KEYPAD5}, stateOf(3784, 4094, 3), 330},
        {"M and ten steps", 1, 8191, typed("M") + times(10, KEY_RIGHT), stateOf(3939, 4104, 2, 4094), 350},
        {"m again moves the marker", 1, 8191, typed("m") + times(3, KEY_RIGHT) + typed("m"), stateOf(3939, 4097, 2, 4097), 336},
        {"the marker stays off screen", 1, 8191, typed("M") + std::vector<KeyWord>{KEY_END}, stateOf(7882, 8037, 2, 4094), 330},
        {"Backspace removes the marker", 1, 8191, typed("M") + std::vector<KeyWord>{KEY_RIGHT, KEY_BACKSPACE}, stateOf(3939, 4095), 332},
        {"Delete removes the marker", 1, 8191, typed("M") + std::vector<KeyWord>{KEY_DELETE}, stateOf(3939, 4094), 330},
        {"keypad Del with Num Lock too", 1, 8191, typed("M") + std::vector<KeyWord>{KEYPAD_DOT_NUM_LOCK}, stateOf(3939, 4094), 330},
        {"0 selects channel 0", 1, 8191, typed("0"), stateOf(3939, 4094, 2, {}, 0), 330},
        {"4 then 2", 1, 8191, typed("42"), stateOf(3939, 4094, 2, {}, 2), 330},
        {"the same digit again: no channel", 1, 8191, typed("33"), stateOf(3939, 4094), 330},
        {"keypad 4 with Num Lock steps left", 1, 8191, {KEYPAD_4_NUM_LOCK}, stateOf(3939, 4093), 328},
        {"keypad 0 with Num Lock does nothing", 1, 8191, {KEYPAD_0_NUM_LOCK}, stateOf(3939, 4094), 330},
        {"] to the next change", 1, 8191, typed("0]"), stateOf(3939, 4096, 2, {}, 0), 334},
        {"[ to the change before", 1, 8191, typed("0["), stateOf(3939, 4092, 2, {}, 0), 326},
        {"[ and ] without a channel do nothing", 1, 8191, typed("[]"), stateOf(3939, 4094), 330},
        {"channel 4 changes every 32 samples", 1, 8191, typed("4]]"), stateOf(3939, 4128, 2, {}, 4), 398},
        {"all at once at 1:4", 1, 8191, typed("---M1]]"), stateOf(2854, 4100, 5, 4094, 1), 331},
    };
    for (const Case& c : cases) {
        resetGraphicsForTests();
        setRange(c.first, c.last);
        run(c.keys);
        // Has to come before expectPictureOf(), which would replace the view's cursor with the
        // expected one.
        const CursorSeen seen = cursorSeen();
        EXPECT_EQ(seen.index, c.expected.cursorIndex) << c.what;
        EXPECT_EQ(seen.x, c.cursorX) << c.what;
        expectPictureOf(c.expected, c.what);
    }
}

TEST_F(TimingMeasuringTest, EdgeJumpsScrollToEdgesOutsideTheWindowAndStopAtTheLast) {
    // The opening window ends at 4248, so the edge is off screen at first. A jump to it centres it
    // at 5000 - 155 = 4845; at 1:16 the whole array is visible and the window stays at 0. With no
    // further change in that direction, neither window nor cursor moves.
    stepAt(5000);
    struct Case {
        const char* what;
        std::vector<KeyWord> keys;
        TimingViewState expected;
    } const cases[] = {
        {"the edge lands at the centre", typed("0]"), stateOf(4845, 5000, 2, {}, 0)},
        {"after the last change nothing moves", typed("0]]"), stateOf(4845, 5000, 2, {}, 0)},
        {"before the first change nothing moves", typed("0["), stateOf(3939, 4094, 2, {}, 0)},
        {"back from past the edge", typed("0") + std::vector<KeyWord>{KEY_END} + typed("["), stateOf(4845, 5000, 2, {}, 0)},
        {"at 1:16 the edge is in the window", typed("0-----]"), stateOf(0, 5000, 7, {}, 0)},
    };
    for (const Case& c : cases) {
        resetGraphicsForTests();
        run(c.keys);
        EXPECT_EQ(cursorSeen().index, c.expected.cursorIndex) << c.what;
        expectPictureOf(c.expected, c.what);
    }
}

TEST_F(TimingMeasuringTest, RowsShowTheMarkerAndTheMeasurementOfTheStartUpCapture) {
    // Channel 0 toggles every two samples; the trigger sample starts a high run.
    run(typed("0"));
    // The run under the cursor comes first, then the opposite one. Samples 4094 and 4095 are high,
    // the next two low; at about 0.1677 ms a sample that is 0.335 ms each, 0.671 ms together and
    // so 1.49 kHz.
    EXPECT_EQ(textAt(MEASUREMENT_ROW_Y), "HIGH 2 0.335 ms  LOW 2 0.335 ms  PERIOD 4 0.671 ms 1.49 kHz  DUTY 50 %");
    EXPECT_EQ(textAt(MARKER_ROW_Y), std::nullopt);
    EXPECT_EQ(textAt(labelY(0)), "0>");
    EXPECT_EQ(textAt(labelY(1)), "1");

    resetGraphicsForTests();
    run(typed("M") + times(10, KEY_RIGHT) + typed("0"));
    // Ten steps lead to sample 4104, and 4104 / 2 = 2052 is even, so the cursor is on a low run
    // and LOW comes first below. The delta of 1.677 ms is also given as its reciprocal, 596 Hz.
    EXPECT_EQ(textAt(MARKER_ROW_Y), "MARKER    +0  DELTA +10  1.677 ms  596 Hz");
    EXPECT_EQ(textAt(MEASUREMENT_ROW_Y), "LOW 2 0.335 ms  HIGH 2 0.335 ms  PERIOD 4 0.671 ms 1.49 kHz  DUTY 50 %");
    // Below the traces the cursor is a solid line and the marker dotted, on
    // the even lines; both stop above the rows.
    for (int y = 90; y < MARKER_ROW_Y; ++y) {
        EXPECT_TRUE(graphicsPixel(350, y)) << y;
        EXPECT_EQ(graphicsPixel(330, y), y % 2 == 0) << y;
    }

    // Back left of the marker: a negative delta.
    resetGraphicsForTests();
    run(typed("M") + times(10, KEY_RIGHT) + typed("0") + times(13, KEY_LEFT));
    // Thirteen steps back from 4104 is 4091, three before the marker. The time keeps its sign,
    // while the frequency is taken from its size.
    EXPECT_EQ(textAt(MARKER_ROW_Y), "MARKER    +0  DELTA -3  -0.503 ms  1.99 kHz");
    EXPECT_EQ(textAt(MEASUREMENT_ROW_Y), "HIGH 2 0.335 ms  LOW 2 0.335 ms  PERIOD 4 0.671 ms 1.49 kHz  DUTY 50 %");
}

TEST_F(TimingMeasuringTest, TheFrameMarkerOfTheSimulatorMeasuresHalfASecond) {
    // The trigger 0.1 s into the frame marker's high half.
    simulatorCapture(100.0);
    run(typed("4"));
    const std::string row = textAt(MEASUREMENT_ROW_Y).value_or("");
    int width = 0, opposite = 0, period = 0;
    double periodMs = 0.0;
    char frequency[16] = {};
    // The starred fields are skipped and not counted, so five results mean that the whole pattern
    // matched. The width of 15 leaves room for the terminating zero in frequency.
    ASSERT_EQ(std::sscanf(row.c_str(), "HIGH %d %*f ms  LOW %d %*f ms  PERIOD %d %lf ms %15[^ ]", &width, &opposite, &period,
                          &periodMs, frequency),
              5)
        << row;
    const double samplePeriodMs = state().capture.timeBase.timerPeriod() / 1000.0;
    // Edges are seen at sampling instants, so a length can be off by up to one sample period.
    EXPECT_NEAR(periodMs, 500.0, samplePeriodMs) << row;
    EXPECT_NEAR(width * samplePeriodMs, 250.0, samplePeriodMs) << row;
    EXPECT_EQ(std::string(frequency), "2.00") << row;
    EXPECT_NE(row.find("2.00 Hz  DUTY 50 %"), std::string::npos) << row;
}

TEST_F(TimingMeasuringTest, ZoomedOutAllTheWayEveryPulseOfTheSpiClockIsALine) {
    // The transfer 0.4 s into the simulator's period, around the trigger.
    simulatorCapture(400.0);
    // From the opening level, five steps reach the coarsest one, where each column stands for 16
    // samples and the window starts at 0. A pulse shorter than a column must still be drawn at
    // full height.
    run(typed("-----"));
    const Capture& c = state().capture;
    int pulses = 0;
    // Starts at 1 because each sample is compared with the one before it.
    for (int i = 1; i < c.lastIndex; ++i) {
        const bool rising = (c.sample(i) & 1) != 0 && (c.sample(i - 1) & 1) == 0;
        if (!rising) continue;
        ++pulses;
        const int x = TRACE_LEFT_X + static_cast<int>(columnOfSample(i, 0, COARSEST_ZOOM));
        for (int y = traceY(0, true); y <= traceY(0, false); ++y) EXPECT_TRUE(graphicsPixel(x, y)) << "pulse at " << i << " y " << y;
    }
    // Makes sure that the loop met real pulses; with none in the capture it would have checked
    // nothing.
    EXPECT_GE(pulses, 16 * 2) << "two transfers in the capture's 1.37 s";
    // Nothing of the channel between the transfers is a vertical line.
    EXPECT_FALSE(graphicsPixel(TRACE_LEFT_X + 10, traceY(0, true) + 2));
}

TEST_F(TimingMeasuringTest, EveryIndexStaysInsideTheArrayAtEveryLevel) {
    struct Range {
        int first, last;
    } const ranges[] = {{4090, 8190}, {8191, 8190}, {0, 0}, {-32768, 32767}, {32767, -32768}, {9000, 9100}, {5000, 4000}};
    // The scripts push past the limits on purpose. At eight columns a sample the window holds
    // fewer than 80 samples, so 90 steps right run into its edge, and eight steps out or in exceed
    // the seven between the coarsest and the finest level.
    const std::vector<KeyWord> keySets[] = {
        typed("-----") + std::vector<KeyWord>{KEY_END, KEY_RIGHT},
        typed("---") + std::vector<KeyWord>{KEY_HOME, KEY_PGUP, KEY_LEFT},
        typed("++") + std::vector<KeyWord>{KEY_END, KEY_PGDN} + times(90, KEY_RIGHT),
        typed("0]]]-[[[-M") + std::vector<KeyWord>{KEY_KEYPAD5},
        typed("----M----++++++++") + std::vector<KeyWord>{KEY_PGDN},
    };
    for (const Range& r : ranges)
        for (const auto& keys : keySets) {
            resetGraphicsForTests();
            setRange(r.first, r.last);
            run(keys);
            // If no cursor or readout was drawn, the fields are -1 and the lower bounds below
            // fail.
            const CursorSeen seen = cursorSeen();
            EXPECT_GE(seen.index, 0) << r.first << " " << r.last;
            EXPECT_LT(seen.index, RING_SIZE) << r.first << " " << r.last;
            EXPECT_GE(seen.x, TRACE_LEFT_X) << r.first << " " << r.last;
            EXPECT_LT(seen.x, GRAPHICS_WIDTH) << r.first << " " << r.last;
        }
}

// The repeat must skip the rest of the pair it stands on. Forward from 4128 it passes 4129 and
// finds 64 * 65 + 32 = 4192; in reverse from 4065 it passes 4064 and finds 64 * 62 + 33 = 4001.
// With lastIndex 4140 the pair at 4192 is out of range, so the cursor stays, and the blank in the
// script answers the message.
TEST_F(TimingMeasuringTest, NRepeatsTheLastSearchFromPastTheCursor) {
    // Exact 0x10 samples sit at 64k + 32 and 64k + 33: N goes to the next
    // pair (forward its first sample, reverse its last).
    const std::vector<KeyWord> forward = typed("s0000000000010000\rf");
    const std::vector<KeyWord> reverse = typed("s0000000000010000\rr");
    struct Case {
        const char* what;
        int last;
        std::vector<KeyWord> keys;
        int cursor;
        bool notFound;
    } const cases[] = {
        {"N without a search does nothing", 8191, typed("n"), 4094, false},
        {"forward, then N", 8191, forward + typed("n"), 4192, false},
        {"forward, then N twice", 8191, forward + typed("nN"), 4256, false},
        {"reverse finds 4065, then N", 8191, reverse + typed("n"), 4001, false},
        {"N past the last pair says NOT FOUND and stays", 4140, forward + typed("n "), 4128, true},
    };
    for (const Case& c : cases) {
        resetGraphicsForTests();
        forgetLastSearchForTests();
        // The check below looks through the whole text screen, so an earlier message must not
        // still be there.
        textScreen().clear();
        setRange(1, c.last);
        run(c.keys);
        EXPECT_EQ(cursorSeen().index, c.cursor) << c.what;
        bool said = false;
        for (int r = 1; r <= TextScreen::ROWS; ++r) said = said || textScreen().rowText(r) == "NOT FOUND - press any key";
        EXPECT_EQ(said, c.notFound) << c.what;
    }
}

}  // namespace
}  // namespace zap

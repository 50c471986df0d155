// Repeat mode on the scripted port through the timer, and on libsigrok's
// demo device through its stream, in the wide picture so the line reads
// back from the scene.
#include "views/repeat_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acquire/status_lines.h"
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/wide_picture.h"
#include "platform/pc/pc.h"
#include "platform/sigrok/sigrok_library.h"
#include "support/fresh_state.h"
#include "support/scripted_port.h"
#include "views/timing_diagram.h"
#include "views/wide_layout.h"

namespace zap {
namespace {

constexpr std::uint16_t FAST_TIMER_DIVISOR = 40;
constexpr int BLOCK = 5000;
constexpr int BLOCKS = 12;

// Blocks of 5000 samples, each 10 with channel 0 low and then high, so
// channel 0 rises once a block; channels 1 to 3 hold the block's number,
// and channel 4 is high in block `changed` alone. A capture takes 4097
// samples from its trigger, and the next one arms after it: capture k
// triggers in block k - 1.
std::vector<std::uint8_t> blockScript(int changed = -1) {
    std::vector<std::uint8_t> bytes;
    for (int block = 0; block < BLOCKS; ++block)
        for (int i = 0; i < BLOCK; ++i) {
            auto word = static_cast<std::uint16_t>(((block & 7) << 1) | (i >= 10 ? 1 : 0) | (block == changed ? 0x10 : 0));
            bytes.push_back(static_cast<std::uint8_t>(((word & 0x1F) << 3) ^ 0x80));
        }
    return bytes;
}

int blockOf(const Capture& capture) { return (capture.sample(capture.clockOrigin) >> 1) & 7; }

std::string sceneRow(int row) {
    const WideScene& scene = widePictureScene();
    std::string text;
    for (int column = 0; column < scene.columns; ++column) text += scene.cell(column, row).character;
    return text;
}

// Annotations that name the block each capture triggered in: "block 3".
class BlockDecoding : public ProtocolDecoding {
public:
    const Annotations& annotations(const Capture& capture) override {
        ++decodes;
        Annotation a;
        a.startIndex = capture.clockOrigin;
        a.endIndex = capture.clockOrigin + 10;
        a.decoderId = "test";
        a.className = "block";
        a.texts = {"block " + std::to_string(blockOf(capture))};
        kept = Annotations({a}, {{"test", "blocks"}});
        return kept;
    }
    void editSetting(const Capture&) override {}
    void chooseRows(const Capture&) override {}
    int decodes = 0;

private:
    Annotations kept;
};

class RepeatModeTest : public testing::FreshStateTest {
protected:
    RepeatModeTest() {
        startPc();
        state().portAddress = LPT1_STATUS_ADDRESS;
        state().timerDivisor = FAST_TIMER_DIVISOR;
        state().settings.clockSelect = 7;
        state().settings.clockRate = clockRateForDivisor(FAST_TIMER_DIVISOR);
        // XXXX XXXR: channel 0 rising.
        state().settings.triggerPattern = 0xFF;
        state().settings.triggerDontCare = 0xFE;
        state().settings.triggerRising = 0x01;
        state().capture = statusLinesCapture(std::vector<std::uint16_t>(RING_SIZE, 0x1F), state().settings.clockRate, 7);
        chooseWideTimingPicture(true);
        console.setPictureCaps(PictureCaps{120, 40, false});
    }
    ~RepeatModeTest() override {
        chooseWideTimingPicture(false);
        useRealPorts();
    }

    // Runs repeat mode, pressing Esc after `captures` captures or once it stops.
    RepeatReport run(int captures, ProtocolDecoding* decoding = nullptr, RepeatStop stop = {}) {
        lines.clear();
        blocks.clear();
        readouts.clear();
        return runRepeatMode(
            state(), [](const Capture& c) { return defaultChannelNames(c.channelCount); }, decoding, std::move(stop),
            [&](const RepeatReport& report, const Capture& latest) {
                lines.push_back(sceneRow(0));
                blocks.push_back(blockOf(latest));
                // The cursor's, the marker's and the channel's readouts.
                const int rows = widePictureScene().rows;
                readouts.push_back(sceneRow(rows - 3) + "|" + sceneRow(rows - 2) + "|" + sceneRow(rows - 1));
                if (report.captures == captures || report.matched) console.key(KEY_ESC);
            });
    }
    std::vector<std::string> lines;
    std::vector<int> blocks;
    std::vector<std::string> readouts;
};

TEST_F(RepeatModeTest, FiveSuccessiveCapturesEachShownWithTheCountAndTheViewKept) {
    useScriptedPortForCapture(blockScript());
    // Before the first capture: the marker two samples after the trigger,
    // the cursor three, one zoom level in, channel 1 measured.
    console.keys({KEY_RIGHT, KEY_RIGHT, keyWordForChar('m'), KEY_RIGHT, keyWordForChar('+'), keyWordForChar('1')});
    const RepeatReport report = run(5);
    EXPECT_EQ(report.captures, 5);
    EXPECT_FALSE(report.matched);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(lines[k].find(" REPEAT  CAPTURE " + std::to_string(k + 1) + "  LAST TRIGGER "), 0u) << lines[k];
        EXPECT_NE(lines[k].find("ZAP LOGIC ANALYZER - TIMING"), std::string::npos);
        // The zoom level stays; the cursor and marker keep their places from
        // the trigger, and the channel stays measured.
        EXPECT_NE(lines[k].find("4:1"), std::string::npos) << lines[k];
        EXPECT_NE(readouts[k].find("   +3 "), std::string::npos) << readouts[k];
        EXPECT_NE(readouts[k].find("MARKER    +2  DELTA +1 "), std::string::npos) << readouts[k];
        EXPECT_NE(readouts[k].find("LOW "), std::string::npos) << readouts[k];
        EXPECT_EQ(blocks[k], static_cast<int>(k));
    }
    // The capture on screen at Esc is the analyzer's.
    EXPECT_EQ(blockOf(state().capture), 4);
    EXPECT_FALSE(graphicsOpen());
}

TEST_F(RepeatModeTest, StopOnAnnotationTextStopsOnTheCaptureThatHoldsItAndPShowsTheOneBefore) {
    useScriptedPortForCapture(blockScript());
    BlockDecoding decoding;
    // T, pressed while the first capture is armed, asks for the text on the
    // text screen; the search ignores case as A's does.
    console.type("tBLOCK 3\r");
    const RepeatReport report = run(100, &decoding);
    EXPECT_TRUE(report.matched);
    EXPECT_EQ(report.captures, 4);
    EXPECT_EQ(blocks, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(report.line.find("STOPPED ON THE TEXT"), std::string::npos) << report.line;
    EXPECT_EQ(blockOf(state().capture), 3) << "the capture that held the text stays";
    // The capture there was before, for the first picture, and each of the
    // four once, for the stop and the picture alike.
    EXPECT_EQ(decoding.decodes, 5);

    // Again, with the stop given; P once the stop came shows the one before.
    useScriptedPortForCapture(blockScript());
    lines.clear();
    const RepeatReport again = runRepeatMode(
        state(), [](const Capture& c) { return defaultChannelNames(c.channelCount); }, &decoding, RepeatStop{"block 2", 0},
        [&](const RepeatReport& r, const Capture&) {
            if (r.matched) console.keys({keyWordForChar('p'), KEY_ESC});
        });
    EXPECT_TRUE(again.matched);
    EXPECT_EQ(again.captures, 3);
    EXPECT_EQ(blockOf(state().capture), 1) << "P showed the capture before the match";
    EXPECT_NE(again.line.find("(SHOWING 2)"), std::string::npos) << again.line;
}

TEST_F(RepeatModeTest, StopOnAChangeOfChosenChannels) {
    // Channel 4 high in block 3 alone: captures differ on channels 1 to 3
    // every time, on channel 4 first at capture 4. The capture there was
    // before (channel 4 high throughout) is no capture of the run: the
    // first one is not compared with it.
    useScriptedPortForCapture(blockScript(3));
    console.type("c4\r");
    const RepeatReport report = run(100);
    EXPECT_TRUE(report.matched);
    EXPECT_EQ(report.captures, 4);
    EXPECT_NE(report.line.find("STOPPED ON A CHANGE"), std::string::npos) << report.line;
    EXPECT_EQ(blockOf(state().capture), 3);
}

TEST_F(RepeatModeTest, SpaceFreezesThePictureWhileCapturesGoOn) {
    useScriptedPortForCapture(blockScript());
    console.key(keyWordForChar(' '));
    const RepeatReport report = run(3);
    EXPECT_EQ(report.captures, 3);
    for (const std::string& line : lines) EXPECT_NE(line.find("  FROZEN"), std::string::npos) << line;
    // The picture stayed on the capture there was before repeat mode.
    EXPECT_EQ(state().capture.sample(TRIGGER_INDEX), 0x1F);
}

TEST_F(RepeatModeTest, EscWhileArmedEndsAndKeepsTheCaptureThereWas) {
    // Channel 0 never rises: the first capture waits until Esc.
    useScriptedPortForCapture(std::vector<std::uint8_t>(1, 0x80));
    console.key(KEY_ESC);
    const RepeatReport report = run(100);
    EXPECT_EQ(report.captures, 0);
    EXPECT_EQ(report.line, "REPEAT  CAPTURE 0  LAST TRIGGER -  WAITING");
    EXPECT_EQ(state().capture.sample(TRIGGER_INDEX), 0x1F);
    EXPECT_FALSE(graphicsOpen());
}

TEST_F(RepeatModeTest, DemoDeviceCapturesOneAfterAnother) {
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no demo device";
    state().input.name = "sigrok:demo:pattern=graycode";
    state().input.offer.channelNames = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    state().input.rateHz = 1'000'000;
    state().input.depthSamples = 20'000;
    state().input.pretriggerPercent = 10;
    const RepeatReport report = run(5);
    EXPECT_EQ(report.captures, 5);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].find(" REPEAT  CAPTURE " + std::to_string(k + 1) + "  "), 0u) << lines[k];
    EXPECT_EQ(state().capture.sampleCount(), 20'000);
    EXPECT_EQ(state().capture.triggerIndex(), 2'000);
    EXPECT_EQ(state().capture.sample(2'000) & 1, 1);
}

TEST(RepeatLine, SaysTheCountTheTimeAndWhatItWaitsFor) {
    // Plain fields, the line made from them in the loop: g++ 12 at -O3 takes
    // a table of lines with strings in it for one read uninitialized.
    struct Case {
        int captures;
        std::optional<int> shown;
        std::optional<double> seconds;
        bool waiting, frozen, matched;
        const char* untilText;
        std::uint16_t untilChange;
        const char* problem;
        const char* text;
    };
    const Case cases[] = {
        {0, {}, {}, true, false, false, "", 0, "", "REPEAT  CAPTURE 0  LAST TRIGGER -  WAITING"},
        {7, {}, 1.25, true, false, false, "", 0, "", "REPEAT  CAPTURE 7  LAST TRIGGER 1.2 s AGO  WAITING"},
        {7, 6, 12.6, false, true, false, "5A", 0, "",
         "REPEAT  CAPTURE 7 (SHOWING 6)  LAST TRIGGER 13 s AGO  FROZEN  UNTIL \"5A\""},
        {3, {}, 0.04, true, false, false, "", 0x13, "", "REPEAT  CAPTURE 3  LAST TRIGGER 0.0 s AGO  WAITING  UNTIL CHANGE 0-1,4"},
        {4, {}, {}, false, false, true, "5A", 0, "", "REPEAT  CAPTURE 4  STOPPED ON THE TEXT - P: THE ONE BEFORE"},
        {5, {}, {}, false, true, true, "", 0x01, "", "REPEAT  CAPTURE 5  STOPPED ON A CHANGE - P: THE ONE BEFORE  FROZEN"},
        {2, {}, {}, false, false, false, "", 0, "no samples\x1b", "REPEAT  CAPTURE 2  STOPPED: no samples\\x1b"},
    };
    for (const Case& c : cases) {
        RepeatLine line;
        line.captures = c.captures;
        line.shown = c.shown;
        line.secondsSinceTrigger = c.seconds;
        line.waiting = c.waiting;
        line.frozen = c.frozen;
        line.matched = c.matched;
        line.stop.annotationText = c.untilText;
        line.stop.changedChannels = c.untilChange;
        line.problem = c.problem;
        EXPECT_EQ(repeatLineText(line), c.text);
    }
    // Cut to the fixed picture's 80 columns, the freeze still on it.
    RepeatLine longLine;
    longLine.frozen = true;
    longLine.stop.annotationText = std::string(100, 'a');
    const std::string cut = repeatLineText(longLine);
    EXPECT_EQ(cut.size(), 80u);
    EXPECT_TRUE(cut.ends_with("...")) << cut;
    EXPECT_NE(cut.find("  FROZEN  UNTIL \"aaa"), std::string::npos) << cut;
}

TEST(RepeatChannels, ListsReadAndShow) {
    EXPECT_EQ(parseChannelList("0,2-4", 5), 0x1D);
    EXPECT_EQ(parseChannelList(" 7 ", 8), 0x80);
    EXPECT_EQ(parseChannelList("0-15", 16), 0xFFFF);
    for (const char* bad : {"", "5", "1-", "3-1", "a", "1,,2", "1 2"}) EXPECT_FALSE(parseChannelList(bad, 5)) << bad;
    EXPECT_EQ(channelListText(0x1D), "0,2-4");
    EXPECT_EQ(channelListText(0x8001), "0,15");
}

TEST_F(RepeatModeTest, QuestionMarkListsRepeatModesKeysAndTheViewsOnes) {
    useScriptedPortForCapture(blockScript());
    // ? after the first capture, and no key to close the help: the help is
    // what the screen holds when the keys run out.
    bool asked = false;
    EXPECT_THROW(runRepeatMode(
                     state(), [](const Capture& c) { return defaultChannelNames(c.channelCount); }, nullptr, {},
                     [&](const RepeatReport&, const Capture&) {
                         if (!asked) console.key(keyWordForChar('?'));
                         asked = true;
                     }),
                 ConsoleClosed);
    EXPECT_NE(textScreen().rowText(2).find("REPEAT MODE - KEYS"), std::string::npos);
    const std::string help = textScreen().text();
    for (const char* line : {"freeze the picture (capturing goes on) and back", "the capture before the latest, and back",
                             "stop on a capture whose annotations hold a text", "search for a 0/1/X pattern (F/R: forward, reverse)",
                             "zoom out (to the whole capture)"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
    EXPECT_FALSE(graphicsOpen());
}

}  // namespace
}  // namespace zap

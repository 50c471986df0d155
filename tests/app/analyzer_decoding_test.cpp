#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/analyzer_decoding.h"
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "settings/decoder_line.h"
#include "support/decode_fixtures.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"
#include "support/timing_view_script.h"
#include "views/state_listing.h"
#include "views/timing_diagram.h"
#include "views/timing_window.h"

namespace zap {
namespace {

using testing::SERIAL_BAUD;
using testing::SERIAL_SAMPLES_PER_BIT;

// "HI" on channel 3 from before the trigger, so the listing's opening page
// holds the first byte's start and the timing view's opening window its frame.
constexpr int SERIAL_START = TRIGGER_INDEX - 30;
const std::string UART = "uart:rx=3:baudrate=" + std::to_string(SERIAL_BAUD);
constexpr KeyWord CTRL_U = 0x1615;

class AnalyzerDecodingTest : public testing::FreshStateTest {
protected:
    AnalyzerDecodingTest() {
        // The decoder line's history is written here, not in the home of whoever runs the tests.
        ::setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
        capture = testing::idleCapture();
        testing::putSerial(capture, "HI", 3, SERIAL_START);
    }

    void listing() {
        console.key(KEY_ESC);
        try {
            showStateListing(capture, &decoding);
        } catch (const ConsoleClosed&) {
            ADD_FAILURE() << "the listing wanted more keys";
        }
        EXPECT_EQ(console.keysLeft(), 0u);
    }
    std::string row(int r) { return textScreen().rowText(r); }
    // The listing row of sample index on the opening page.
    int rowOf(SampleIndex index) { return static_cast<int>(index - LISTING_PAGING.opening(capture.firstIndex) + 2); }
    std::string screenText() {
        std::string text;
        for (int r = 1; r <= 25; ++r) text += row(r) + "\n";
        return text;
    }

    testing::TempDir home;
    Capture capture;
    AnalyzerDecoding decoding;
};

#if ZAP_WITH_DECODE

// Where the rx-data annotation of the first frame starts.
SampleIndex firstDataStart(AnalyzerDecoding& decoding, const Capture& capture) {
    for (const Annotation& a : decoding.annotations(capture))
        if (a.className == "rx-data") return a.startIndex;
    return -1;
}

TEST_F(AnalyzerDecodingTest, DInTheListingSetsDecodersAndTheRowsShowTheirAnnotations) {
    console.type("D").type(UART).key(KEY_ENTER);
    listing();
    EXPECT_EQ(decoding.setting(), UART);
    const SampleIndex data = firstDataStart(decoding, capture);
    ASSERT_GT(data, 0);
    EXPECT_NEAR(static_cast<double>(data), SERIAL_START + SERIAL_SAMPLES_PER_BIT, 2);
    const std::string dataRow = row(rowOf(data));
    // After the 47 characters of the row and two spaces: the first bit and the byte.
    EXPECT_EQ(dataRow.substr(49), "0 48") << screenText();
    EXPECT_EQ(row(rowOf(data) - 1).size(), 47u) << screenText();
}

TEST_F(AnalyzerDecodingTest, TheDecoderLineListsDecodersAndRefusesABadSettingInPlace) {
    console.type("d").key(KEY_PGDN).type("uart:rx=9").key(KEY_ENTER);
    try {
        showStateListing(capture, &decoding);
    } catch (const ConsoleClosed&) {
        // Still on the decoder line, waiting for a better setting or Esc.
    }
    EXPECT_EQ(row(DECODER_MESSAGE_ROW), "uart: channel rx=9 is not one of 0..4");
    EXPECT_EQ(row(DECODER_LINE_ROW), std::string(DECODER_LINE_PROMPT) + "uart:rx=9");
    EXPECT_EQ(row(DECODER_LINE_ROW - 1), "current:  none");
    const std::string screen = screenText();
    EXPECT_NE(screen.find("page 2 of 2"), std::string::npos) << screen;
    // Each id whole, then as much of the name as the column leaves.
    EXPECT_NE(screen.find("uart               Universal Asynchrono"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nspi                Serial Peripheral"), std::string::npos) << screen;
    EXPECT_NE(screen.find("usb_power_delivery USB Power"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("eeprom24xx"), std::string::npos) << "takes i2c, not logic lines\n" << screen;
    EXPECT_EQ(decoding.setting(), "");
}

TEST_F(AnalyzerDecodingTest, EscKeepsTheSettingAndAnEmptyLineRemovesIt) {
    console.type("D").type(UART).key(KEY_ENTER);
    console.type("D").type("spi:clk=0").key(KEY_ESC);
    listing();
    EXPECT_EQ(decoding.setting(), UART);
    EXPECT_FALSE(decoding.annotations(capture).empty());

    // The line opens with the setting: Ctrl-U takes it away.
    console.type("D").key(CTRL_U).type("x").key(KEY_BACKSPACE).key(KEY_ENTER);
    listing();
    EXPECT_EQ(decoding.setting(), "");
    EXPECT_TRUE(decoding.annotations(capture).empty());
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(row(r).size(), 47u) << r;
}

TEST_F(AnalyzerDecodingTest, TheLineOpensWithTheSettingToEditInPlaceWithChannelsByName) {
    console.type("D").type(UART).key(KEY_ENTER);
    // rx=3 to rx=ch3: Home, past "uart:rx=", Delete, and the name typed in its place.
    console.type("D").key(KEY_HOME);
    for (int k = 0; k < 8; ++k) console.key(KEY_RIGHT);
    console.key(0x5300).type("ch3").key(KEY_ENTER);
    listing();
    const std::string byName = "uart:rx=ch3:baudrate=" + std::to_string(SERIAL_BAUD);
    EXPECT_EQ(decoding.setting(), byName);
    const SampleIndex data = firstDataStart(decoding, capture);
    ASSERT_GT(data, 0);
    EXPECT_EQ(row(rowOf(data)).substr(49), "0 48") << screenText();

    // The configured names, as the capture's channels are called.
    state().channelNamesLine = "CLK MOSI CS SER X";
    console.type("D").key(CTRL_U).type("uart:rx=ser:baudrate=" + std::to_string(SERIAL_BAUD)).key(KEY_ENTER);
    listing();
    EXPECT_EQ(firstDataStart(decoding, capture), data);
    // A name no channel has is refused in place, the line kept to mend.
    console.type("D").key(CTRL_U).type("uart:rx=SCK").key(KEY_ENTER);
    try {
        showStateListing(capture, &decoding);
    } catch (const ConsoleClosed&) {
        // Still on the decoder line.
    }
    EXPECT_EQ(row(DECODER_MESSAGE_ROW), "uart: channel rx=SCK is not one of 0..4");
    EXPECT_EQ(row(DECODER_LINE_ROW), std::string(DECODER_LINE_PROMPT) + "uart:rx=SCK");
    EXPECT_EQ(decoding.setting(), "uart:rx=ser:baudrate=" + std::to_string(SERIAL_BAUD));
}

TEST_F(AnalyzerDecodingTest, UpAndDownStepThroughTheSettingsUsedBeforeKeptAcrossRuns) {
    console.type("D").type("uart:rx=1").key(KEY_ENTER).key(keyWordForChar(' '));
    console.type("D").key(CTRL_U).type(UART).key(KEY_ENTER);
    listing();
    // Up, Up: the older one; Down: the newer; Down again: the line as it was typed.
    console.type("D").key(CTRL_U).type("spi").key(KEY_UP).key(KEY_UP).key(KEY_DOWN).key(KEY_DOWN).key(KEY_ENTER);
    try {
        showStateListing(capture, &decoding);
    } catch (const ConsoleClosed&) {
    }
    EXPECT_EQ(row(DECODER_LINE_ROW), std::string(DECODER_LINE_PROMPT) + "spi");
    EXPECT_EQ(decoding.setting(), UART);

    EXPECT_EQ(home.read("state/zapla/decoders"), "uart:rx=1\n" + UART + "\n");
    // The next run: a line that opens empty, and Up gives the newest.
    AnalyzerDecoding nextRun;
    console.type("D").key(KEY_UP).key(KEY_UP).key(KEY_ENTER).key(keyWordForChar(' ')).key(KEY_ESC);
    showStateListing(capture, &nextRun);
    EXPECT_EQ(nextRun.setting(), "uart:rx=1");
}

TEST_F(AnalyzerDecodingTest, TabShowsTheChannelsAndOptionsOfTheDecoderAtTheCursor) {
    struct Case {
        const char* typed;
        std::vector<KeyWord> keys;  // after the text
        std::vector<std::string> shown;
        std::string notShown;
    } const cases[] = {
        {"uart:baudrate=9600",
         {KEY_TAB},
         {"uart - Universal Asynchronous Receiver/Transmitter", "channels, required: none", "channels, optional: rx tx",
          "  baudrate=115200  a whole number", "  parity=none  one of: none odd even zero one ignore"},
         "page 1 of"},
        // They follow the cursor into the next decoder, and back.
        {"uart:rx=3,spi", {KEY_TAB}, {"channels, required: clk", "channels, optional: miso mosi cs"}, "baudrate"},
        {"uart:rx=3,spi", {KEY_TAB, KEY_HOME}, {"channels, optional: rx tx"}, "miso"},
        {"", {KEY_TAB}, {"The cursor is in no decoder's id"}, "page 1 of"},
        {"nosuch", {KEY_TAB}, {"No decoder is called nosuch"}, "page 1 of"},
        // Tab again: the list.
        {"uart", {KEY_TAB, KEY_TAB}, {"page 1 of"}, "channels, optional"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        console.type("D").type(c.typed);
        for (const KeyWord key : c.keys) console.key(key);
        try {
            showStateListing(capture, &decoding);
        } catch (const ConsoleClosed&) {
            // Still on the decoder line.
        }
        const std::string screen = screenText();
        for (const std::string& text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
        EXPECT_EQ(screen.find(c.notShown), std::string::npos) << c.notShown << "\n" << screen;
    }
}

TEST_F(AnalyzerDecodingTest, OnTwentyFourRowsTheLineAndItsHelpMoveUpARow) {
    console.setTextRows(24);
    console.type("D").type("uart:rx=9").key(KEY_ENTER);
    try {
        showStateListing(capture, &decoding);
    } catch (const ConsoleClosed&) {
    }
    EXPECT_EQ(textScreen().rows(), 24);
    EXPECT_NE(row(1).find("PROTOCOL DECODERS"), std::string::npos) << screenText();
    EXPECT_EQ(row(DECODER_LINE_ROW - 2), "current:  none");
    EXPECT_EQ(row(DECODER_LINE_ROW - 1), std::string(DECODER_LINE_PROMPT) + "uart:rx=9");
    EXPECT_EQ(row(DECODER_MESSAGE_ROW - 1), "uart: channel rx=9 is not one of 0..4");
    EXPECT_EQ(row(24), "Enter applies - an empty line removes all - Esc keeps the current one");
}

TEST_F(AnalyzerDecodingTest, RChoosesWhichRowsShowAndInWhichOrder) {
    console.type("D").type(UART).key(KEY_ENTER);
    listing();
    const std::vector<AnnotationRow> decoded = decoding.annotations(capture).rows;
    ASSERT_GE(decoded.size(), 2u);
    // The second row up to the top, then the row now second hidden.
    console.type("R").key(KEY_DOWN).key(KEY_PGUP).key(KEY_DOWN).type(" ").key(KEY_ENTER);
    listing();
    std::vector<AnnotationRow> expected{decoded[1]};
    for (std::size_t k = 2; k < decoded.size(); ++k) expected.push_back(decoded[k]);
    EXPECT_EQ(decoding.annotations(capture).rows, expected);
    for (const Annotation& a : decoding.annotations(capture))
        EXPECT_FALSE(a.row >= 0 && decoding.annotations(capture).rows[static_cast<std::size_t>(a.row)] == decoded[0]);
    // The choice holds for the next decode; Esc leaves it as it was.
    console.type("R").type(" ").key(KEY_ESC);
    listing();
    decoding.refresh(capture);
    EXPECT_EQ(decoding.annotations(capture).rows, expected);
}

TEST_F(AnalyzerDecodingTest, NothingFoundIsSaidAndTheSettingHeldForTheNextCapture) {
    console.type("D").type("uart:rx=1").key(KEY_ENTER).key(keyWordForChar(' '));
    listing();
    EXPECT_EQ(decoding.setting(), "uart:rx=1");
    console.type("D").key(CTRL_U).type(UART).key(KEY_ENTER);
    listing();

    // A new capture (an acquisition, a load) is decoded with the setting.
    Capture next = testing::idleCapture();
    testing::putSerial(next, "Z", 3, 2000);
    decoding.refresh(next);
    bool sawZ = false;
    for (const Annotation& a : decoding.annotations(next)) sawZ = sawZ || a.texts.front() == "5A";
    EXPECT_TRUE(sawZ);
    // One that gives nothing says so and waits for a key.
    console.key(keyWordForChar(' '));
    decoding.refresh(testing::idleCapture());
    EXPECT_NE(row(12).find("nothing decoded in this capture"), std::string::npos) << screenText();
    EXPECT_EQ(console.keysLeft(), 0u);
}

TEST_F(AnalyzerDecodingTest, ASearchesTheAnnotationsFromTheListing) {
    console.type("D").type(UART).key(KEY_ENTER);
    console.type("A").type("49").key(KEY_ENTER);
    listing();
    // The match lands on the 13th row of the page.
    SampleIndex second = -1;
    for (const Annotation& a : decoding.annotations(capture))
        if (a.texts.front() == "49") second = a.startIndex;
    ASSERT_GT(second, 0);
    EXPECT_EQ(std::stoi(row(LISTING_CENTRE_ROW + 2).substr(0, 5)) + TRIGGER_INDEX, second) << screenText();
    EXPECT_NE(row(LISTING_CENTRE_ROW + 2).find("49"), std::string::npos);
}

class AnnotatedTimingTest : public AnalyzerDecodingTest {
protected:
    AnnotatedTimingTest() {
        resetGraphicsForTests();
        chooseWideTimingPicture(false);
        console.setPictureCaps(PictureCaps{160, 50, false});
    }
    ~AnnotatedTimingTest() override { resetGraphicsForTests(); }

    void timing() {
        testing::runTimingViewScript(console, {}, capture, defaultChannelNames(), &decoding);
        EXPECT_EQ(console.keysLeft(), 0u);
    }
    std::optional<TextRun> textRunAt(int y) {
        std::optional<TextRun> found;
        for (const TextRun& run : graphicsCanvas().textRuns())
            if (run.y == y) found = run;
        return found;
    }
    int cursorIndex() {
        const std::optional<TextRun> readout = textRunAt(READOUT_Y);
        return readout ? std::stoi(readout->text.substr(0, 5)) + TRIGGER_INDEX : -1;
    }
    std::vector<std::string> bandTexts() {
        std::vector<std::string> texts;
        for (const TextRun& run : graphicsCanvas().textRuns())
            if (run.y > READOUT_Y) texts.push_back(run.text);
        return texts;
    }
};

TEST_F(AnnotatedTimingTest, DSetsDecodersAndTheBandShowsThemUnderTheTraces) {
    console.type("D").type(UART).key(KEY_ENTER);
    timing();
    const std::vector<std::string> texts = bandTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "48"), texts.end());
    // The start bit's 20 samples leave no room for "Start bit": a shorter form.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t == "Start" || t == "S"; }));
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Start bit"), texts.end());
}

TEST_F(AnnotatedTimingTest, GreaterAndLessStepTheCursorThroughTheTopRow) {
    console.type("D").type(UART).key(KEY_ENTER);
    console.type(">>");
    timing();
    // The cursor opens on the trigger sample; > goes to the next start of
    // the top row after it.
    std::vector<SampleIndex> after;
    for (const Annotation& a : decoding.annotations(capture))
        if (a.row == 0 && a.startIndex > TRIGGER_INDEX) after.push_back(a.startIndex);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(cursorIndex(), after[1]);

    console.type(">>><");
    timing();
    EXPECT_EQ(cursorIndex(), after[1]);
}

#else

TEST_F(AnalyzerDecodingTest, DSaysTheDecodersAreNotInstalled) {
    console.type("D");
    try {
        showStateListing(capture, &decoding);
    } catch (const ConsoleClosed&) {
        // The message waits for a key.
    }
    EXPECT_EQ(row(12), DECODERS_NOT_INSTALLED_TEXT);
    console.type("D").key(keyWordForChar(' '));
    listing();
    EXPECT_EQ(row(1), "CLOCK      TIME      DATA");
    EXPECT_TRUE(decoding.annotations(capture).empty());
}

#endif

}  // namespace
}  // namespace zap

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/analyzer_decoding.h"
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "settings/decoder_line.h"
#include "support/decode_fixtures.h"
#include "support/fresh_state.h"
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

class AnalyzerDecodingTest : public testing::FreshStateTest {
protected:
    AnalyzerDecodingTest() {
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

    console.type("D").type("x").key(KEY_BACKSPACE).key(KEY_ENTER);
    listing();
    EXPECT_EQ(decoding.setting(), "");
    EXPECT_TRUE(decoding.annotations(capture).empty());
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(row(r).size(), 47u) << r;
}

TEST_F(AnalyzerDecodingTest, NothingFoundIsSaidAndTheSettingHeldForTheNextCapture) {
    console.type("D").type("uart:rx=1").key(KEY_ENTER).key(keyWordForChar(' '));
    listing();
    EXPECT_EQ(decoding.setting(), "uart:rx=1");
    console.type("D").type(UART).key(KEY_ENTER);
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

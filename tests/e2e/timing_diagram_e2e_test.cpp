/*
 * Checks the timing view as text captured from a tmux pane, at two window sizes. The fixture
 * starts the program and opens the view, so each test begins with the cursor on the trigger
 * sample. The helpers split a capture into rows and tell braille traces from plain text, which
 * lets the tests check labels, traces and readout separately. Keys are sent without waiting, so a
 * test waits for the text a key should bring before it looks at the screen.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string TITLE = "ZAP LOGIC ANALYZER - TIMING";
// Sample offset, time, then the data word in hex and in binary: 001f is 0001 1111, channels 0 to 4
// high.
const std::string TRIGGER_READOUT = "   +0     +0.000     001f   0000 0000 0001 1111";

// A braille pattern (U+2800..U+28FF) in UTF-8 starts with E2 A0..A3.
bool hasBraille(const std::string& line) {
    // Written as i + 1 < size because size() - 1 would wrap round on an empty line. The mask 0xFC
    // drops the two low bits, so A0 to A3 match, while a box-drawing character such as E2 95 gives
    // 94 and does not.
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (static_cast<unsigned char>(line[i]) == 0xE2 && (static_cast<unsigned char>(line[i + 1]) & 0xFC) == 0xA0)
            return true;
    return false;
}

std::vector<std::string> linesOf(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The channel labels in screen order, each a digit standing first on its
// row; every labelled row must carry traces too.
std::string channelLabels(const std::string& screen, bool& labelledRowsHaveTraces) {
    std::string labels;
    // Stays true when no row has a label, so the caller must check the returned string as well.
    labelledRowsHaveTraces = true;
    for (const std::string& line : linesOf(screen)) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || first + 1 >= line.size()) continue;
        // The space after the digit keeps out text that merely starts with a number, such as "10
        // ms".
        if (line[first] < '0' || line[first] > '9' || line[first + 1] != ' ') continue;
        labels += line[first];
        labelledRowsHaveTraces = labelledRowsHaveTraces && hasBraille(line);
    }
    return labels;
}

struct WindowSize {
    int columns;
    int rows;
};

// GoogleTest finds this by its name and argument type and prints a size as 160x50 instead of raw
// bytes.
void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.columns << "x" << s.rows; }

// The real program in a tmux pane of the given size, started without a
// configuration file, showing the timing view of the start-up pattern as
// braille.
class TimingDiagramE2ETest : public ::testing::TestWithParam<WindowSize> {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on the view
    // being open.
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
        session.sendKeys({"F6"});
        ASSERT_TRUE(session.waitForText(TITLE)) << session.capture();
        ASSERT_TRUE(session.waitForText(TRIGGER_READOUT)) << session.capture();
    }

    // Built with the fixture object, before SetUp() runs, which is why SetUp() only asks whether
    // it started.
    TmuxSession session = TmuxSession::wrappedZapla(GetParam().columns, GetParam().rows);
};

TEST_P(TimingDiagramE2ETest, ShowsTracesLabelsAndTheCursorReadout) {
    const std::string screen = session.capture();
    bool labelledRowsHaveTraces = false;
    EXPECT_EQ(channelLabels(screen, labelledRowsHaveTraces), "01234") << screen;
    EXPECT_TRUE(labelledRowsHaveTraces) << screen;
    // Half the window's rows is the least expected, by integer division: 25 of 50, 12 of 25.
    int brailleRows = 0;
    for (const std::string& line : linesOf(screen)) brailleRows += hasBraille(line) ? 1 : 0;
    // Five traces and the cursor down to the bottom of the picture.
    EXPECT_GE(brailleRows, GetParam().rows / 2) << screen;
    // The title stands above the readout, both as plain text.
    const std::vector<std::string> lines = linesOf(screen);
    // lines.size() stands for not found; a missing title then fails the comparison, as no row
    // number is larger.
    std::size_t titleRow = lines.size(), readoutRow = lines.size();
    for (std::size_t r = 0; r < lines.size(); ++r) {
        if (lines[r].find(TITLE) != std::string::npos) titleRow = r;
        if (lines[r].find(TRIGGER_READOUT) != std::string::npos) readoutRow = r;
    }
    EXPECT_LT(titleRow, readoutRow) << screen;
}

TEST_P(TimingDiagramE2ETest, ArrowsMoveTheReadoutAndEscReturnsToTheMenu) {
    session.sendKeys({"Right"});
    ASSERT_TRUE(session.waitForText("   +1     +0.168     001f   0000 0000 0001 1111")) << session.capture();
    // Two steps from +1 cross the trigger to -1, where channel 0 is low: 001e instead of 001f.
    session.sendKeys({"Left", "Left"});
    ASSERT_TRUE(session.waitForText("   -1     -0.168     001e   0000 0000 0001 1110")) << session.capture();
    EXPECT_EQ(session.capture().find(TRIGGER_READOUT), std::string::npos) << "one readout at a time";
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_EQ(session.row(2), std::string(24, ' ') + "ZAP LOGIC ANALYZER Rev 1.0");
    EXPECT_FALSE(hasBraille(session.capture())) << "nothing of the picture left:\n" << session.capture();
    // Opening again starts at the trigger sample.
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText(TRIGGER_READOUT)) << session.capture();
}

TEST_P(TimingDiagramE2ETest, SearchMovesTheCursorToTheMatch) {
    session.sendKeys({"S"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER DATA SEARCH")) << session.capture();
    EXPECT_FALSE(hasBraille(session.capture())) << "the search is a text screen:\n" << session.capture();
    // Sixteen binary digits, highest channel first, so this asks for 0010: channel 4 high and the
    // rest low. Searching forward from the trigger finds it at +34, and the time agrees with the
    // step: 34 samples of about 0.1677 make 5.702.
    session.typeText("0000000000010000");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("Search Forward or Reverse (F/R)?")) << session.capture();
    session.sendKeys({"F"});
    ASSERT_TRUE(session.waitForText("  +34     +5.702     0010   0000 0000 0001 0000")) << session.capture();
    EXPECT_NE(session.capture().find(TITLE), std::string::npos);
    EXPECT_TRUE(hasBraille(session.capture())) << session.capture();
}

INSTANTIATE_TEST_SUITE_P(Braille, TimingDiagramE2ETest, ::testing::Values(WindowSize{160, 50}, WindowSize{80, 25}),
                         [](const auto& test) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence the plain x.
                             return std::to_string(test.param.columns) + "x" + std::to_string(test.param.rows);
                         });

}  // namespace
}  // namespace zap::testing

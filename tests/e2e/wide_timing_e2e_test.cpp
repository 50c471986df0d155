#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string TRIGGER_READOUT = "   +0     +0.000     001f   0000 0000 0001 1111";
const std::string NAMES_FILE = "379\n200\nSCK MOSI CS# RX FRAME\n";
const char* const LABELS[] = {"0 SCK", "1 MOSI", "2 CS#", "3 RX", "4 FRAME"};
// The default rate's sample period in ms, as the listing's TIME column counts.
constexpr double SAMPLE_MS = 0.16771489;

// A screen line as code points, one a cell.
std::u32string cellsOf(const std::string& line) {
    std::u32string cells;
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = static_cast<char32_t>(length == 1 ? byte : byte & (0x3F >> (length - 1)));
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < line.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]) & 0x3F);
        cells += c;
        i += static_cast<std::size_t>(length);
    }
    return cells;
}

std::vector<std::u32string> screenCells(const std::string& screen) {
    std::vector<std::u32string> rows;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) rows.push_back(cellsOf(line));
    return rows;
}

bool isBraille(char32_t c) { return c >= 0x2800 && c <= 0x28FF; }

int rowWith(const std::vector<std::u32string>& rows, const std::u32string& text) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].find(text) != std::u32string::npos) return static_cast<int>(r);
    return -1;
}

// The middle cell of a ruler label standing alone (spaces or the line's ends around it).
int labelCentre(const std::u32string& ruler, const std::u32string& label) {
    for (std::size_t at = ruler.find(label); at != std::u32string::npos; at = ruler.find(label, at + 1)) {
        const bool before = at == 0 || ruler[at - 1] == U' ';
        const bool after = at + label.size() >= ruler.size() || ruler[at + label.size()] == U' ';
        if (before && after) return static_cast<int>(at + label.size() / 2);
    }
    return -1;
}

struct WindowSize {
    int columns;
    int rows;
};

void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.columns << "x" << s.rows; }

// The real program in tmux with a configuration that names the channels,
// in the timing view's wide picture.
class WideTimingE2ETest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
        session.sendKeys({"F6"});
        ASSERT_TRUE(session.waitForText(TRIGGER_READOUT)) << session.capture();
        session.sendKeys({"W"});
        ASSERT_TRUE(session.waitForText("4 FRAME")) << session.capture();
    }

    TmuxSession session = TmuxSession::wrappedZapla(GetParam().columns, GetParam().rows, {{"ZOZUZADA.CFG", NAMES_FILE}});
};

TEST_P(WideTimingE2ETest, FiveNamedTracesWithEdgesFillTheWindow) {
    const std::string screen = session.capture();
    const std::vector<std::u32string> rows = screenCells(screen);
    int previous = -1;
    for (const char* label : LABELS) {
        const int row = rowWith(rows, cellsOf(label));
        ASSERT_GE(row, 0) << label << "\n" << screen;
        EXPECT_EQ(rows[static_cast<std::size_t>(row)].find(cellsOf(label)), 0u) << label;
        EXPECT_GT(row, previous) << label;
        previous = row;
    }
    // Traces from the third row down to a few rows above the readout, which
    // stands three rows from the bottom.
    int brailleRows = 0;
    for (const std::u32string& row : rows) {
        bool any = false;
        for (const char32_t c : row) any = any || isBraille(c);
        brailleRows += any ? 1 : 0;
    }
    EXPECT_GE(brailleRows, GetParam().rows - 10) << screen;
    EXPECT_EQ(rowWith(rows, cellsOf(TRIGGER_READOUT)), GetParam().rows - 3) << screen;
    // Vertical edges: a full braille column (dots 1, 2, 3 and 7) in the middle of a trace.
    EXPECT_NE(screen.find("\u2847"), std::string::npos) << screen;
}

TEST_P(WideTimingE2ETest, TheRulersTimesAreTheListingsTimes) {
    const std::vector<std::u32string> before = screenCells(session.capture());
    const std::u32string& ruler = before[1];
    const int zero = labelCentre(ruler, U"0");
    const int twoMs = labelCentre(ruler, U"+2ms");
    ASSERT_GE(zero, 0) << session.capture();
    ASSERT_GE(twoMs, 0) << session.capture();
    // At the opening level a sample is one cell: 2 ms is 2 / 0.1677 samples on.
    EXPECT_NEAR(twoMs - zero, 2.0 / SAMPLE_MS, 1.0);

    // The cursor moved to the sample the listing shows at +2.013 ms stands under "+2ms".
    const int steps = static_cast<int>(std::lround(2.0 / SAMPLE_MS));
    for (int k = 0; k < steps; ++k) session.sendKeys({"Right"});
    ASSERT_TRUE(session.waitForText("  +12     +2.013")) << session.capture();
    const std::vector<std::u32string> after = screenCells(session.capture());
    // In FRAME's band only its rare edges and the cursor are drawn.
    const int frameRow = rowWith(after, cellsOf("4 FRAME"));
    ASSERT_GE(frameRow, 0);
    const std::u32string& was = before[static_cast<std::size_t>(frameRow)];
    const std::u32string& now = after[static_cast<std::size_t>(frameRow)];
    std::vector<int> changed;
    for (std::size_t c = 0; c < std::max(was.size(), now.size()); ++c) {
        const char32_t a = c < was.size() ? was[c] : U' ';
        const char32_t b = c < now.size() ? now[c] : U' ';
        if (a != b) changed.push_back(static_cast<int>(c));
    }
    ASSERT_EQ(changed.size(), 2u) << "the cursor left one column for another";
    EXPECT_NEAR(changed[0], zero, 1);
    EXPECT_NEAR(changed[1], twoMs, 1);

    // What the steps sent, changed cells alone, left the screen as a whole
    // frame of the same state draws it.
    // (The decoder line and back draws the view whole; Escape leaves that
    // line, and the notice of a build without decoders.)
    const std::string stepped = session.capture();
    session.sendKeys({"D"});
    ASSERT_TRUE(session.waitForTextGone("4 FRAME")) << session.capture();
    session.sendKeys({"Escape"});
    // The readout's row comes last in a frame.
    ASSERT_TRUE(session.waitForText("  +12     +2.013")) << session.capture();
    EXPECT_EQ(session.capture(), stepped);
}

TEST_P(WideTimingE2ETest, AResizeRedrawsForTheNewSizeOnTheSameSample) {
    session.sendKeys({"Right", "Right", "Right"});
    ASSERT_TRUE(session.waitForText("   +3     +0.503")) << session.capture();
    session.resize(GetParam().columns - 40, GetParam().rows - 10);
    bool redrawn = false;
    for (int tries = 0; tries < 100 && !redrawn; ++tries) {
        redrawn = rowWith(screenCells(session.capture()), cellsOf("   +3     +0.503")) == GetParam().rows - 10 - 3;
        if (!redrawn) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(redrawn) << session.capture();
    EXPECT_NE(session.capture().find("4 FRAME"), std::string::npos);
    // W goes back to the fixed picture with the same cursor.
    session.sendKeys({"W"});
    ASSERT_TRUE(session.waitForTextGone("4 FRAME")) << session.capture();
    EXPECT_NE(session.capture().find("   +3     +0.503"), std::string::npos) << session.capture();
}

INSTANTIATE_TEST_SUITE_P(Wide, WideTimingE2ETest, ::testing::Values(WindowSize{160, 50}, WindowSize{250, 60}),
                         [](const auto& test) {
                             return std::to_string(test.param.columns) + "x" + std::to_string(test.param.rows);
                         });

TEST(WideTimingAsciiE2ETest, WithoutAUtf8LocaleBothPicturesAreAsciiArt) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session("env LANG=C LC_ALL=C LC_CTYPE=C " + zaplaPath().string(), 160, 50, {{"ZOZUZADA.CFG", NAMES_FILE}});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText(TRIGGER_READOUT)) << session.capture();
    for (const bool wide : {false, true}) {
        const std::string screen = session.capture();
        for (const char c : screen) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << (wide ? "wide" : "fixed") << "\n" << screen;
        EXPECT_NE(screen.find('|'), std::string::npos) << screen;
        EXPECT_NE(screen.find("__"), std::string::npos) << screen;
        EXPECT_NE(screen.find(TRIGGER_READOUT), std::string::npos) << screen;
        if (!wide) {
            session.sendKeys({"W"});
            ASSERT_TRUE(session.waitForText("4 FRAME")) << session.capture();
        }
    }
    EXPECT_NE(session.capture().find("--"), std::string::npos) << session.capture();
}

}  // namespace
}  // namespace zap::testing

/*
 * Checks the listing of the start-up pattern in the real program: the first page, paging, leaving
 * and the data search. The fixture opens the listing from the main menu, and waitForFirstRow ties
 * the expected row to the header, so a match further down does not count. The search suite reuses
 * that fixture and adds a pattern, a direction and the expected row. The page is part of the
 * state, so keys act on wherever the previous ones left it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string HEADER = "CLOCK      TIME      DATA";
// A row holds the clock count from the trigger, the time in milliseconds, and the sample in hex
// and in binary. Twelve clocks of about 167.8 uSec make 2.013 ms.
const std::string START_UP_FIRST_ROW = "  -12     -2.013     0019   0000 0000 0001 1001";
const std::string START_UP_TRIGGER_ROW = "   +0     +0.000     001f   0000 0000 0001 1111";
// Keypad 5 with Num Lock off as xterm sends it; tmux has no key name that does.
const std::string KEYPAD_CENTRE = "\x1b[E";

// The real program in an 80x25 tmux pane, started without a configuration
// file, showing the listing of the start-up pattern.
class StateListingE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
        session.sendKeys({"F5"});
        ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    }

    // Waits until the first listed row reads text.
    bool waitForFirstRow(const std::string& text) { return session.waitForText(HEADER + "\n" + text + "\n"); }

    TmuxSession session = TmuxSession::wrappedZapla();
};

TEST_F(StateListingE2ETest, StartUpPageHasTheTriggerSampleOnTheThirteenthRow) {
    EXPECT_EQ(session.row(1), HEADER);
    EXPECT_EQ(session.row(2), START_UP_FIRST_ROW);
    // The header takes screen row 1, so the thirteenth listed row is row 14. With 24 rows from
    // -12, the page ends at +11.
    EXPECT_EQ(session.row(14), START_UP_TRIGGER_ROW);
    EXPECT_EQ(session.row(25), "  +11     +1.845     0004   0000 0000 0000 0100");
    // A row is 47 characters long and tmux counts from 0, so 47 is the column right after it. A
    // line break there would have scrolled the header away.
    EXPECT_EQ(session.format("#{cursor_x},#{cursor_y}"), "47,24") << "cursor after the last row; nothing scrolled";
}

// The cases run in order on one session, each from the page the one before left. A page key moves
// 20 samples, so 4 of the 24 rows stay in view: -12, +8, -12, -32. At either end the page stops
// moving.
TEST_F(StateListingE2ETest, PagingKeys) {
    struct Case {
        std::vector<std::string> keys;
        const char* firstRow;
    };
    const Case cases[] = {
        {{"PgDn"}, "   +8     +1.342     0003   0000 0000 0000 0011"},
        {{"PgUp"}, START_UP_FIRST_ROW.c_str()},
        {{"PgUp"}, "  -32     -5.367     000f   0000 0000 0000 1111"},
        // lastIndex 8191 after start-up: the highest page starts at 8167.
        {{"End"}, "+4073   +683.103     0013   0000 0000 0001 0011"},
        {{"PgDn"}, "+4073   +683.103     0013   0000 0000 0001 0011"},
        {{"Home"}, "-4093   -686.457     0000   0000 0000 0000 0000"},
        {{"PgUp"}, "-4093   -686.457     0000   0000 0000 0000 0000"},
        {{"Up", "Down", "Left", "Right", "PgDn"}, "-4073   -683.103     000a   0000 0000 0000 1010"},
    };
    for (const Case& c : cases) {
        // In the last case the arrows must do nothing: one PgDn from -4093 gives -4073.
        for (const std::string& key : c.keys) session.sendKeys({key});
        EXPECT_TRUE(waitForFirstRow(c.firstRow)) << c.keys.back() << " should list " << c.firstRow << " first:\n"
                                                 << session.capture();
    }
    // Sent as raw bytes, which the program must read as one key that brings the trigger page back.
    session.typeText(KEYPAD_CENTRE);
    EXPECT_TRUE(waitForFirstRow(START_UP_FIRST_ROW)) << session.capture();
    EXPECT_EQ(session.row(14), START_UP_TRIGGER_ROW);
}

TEST_F(StateListingE2ETest, EscReturnsToTheMenu) {
    // Leaves the first page, so that the fresh listing below can be told from one that kept its
    // place.
    session.sendKeys({"PgDn"});
    ASSERT_TRUE(waitForFirstRow("   +8     +1.342     0003   0000 0000 0000 0011")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_EQ(session.row(2), std::string(24, ' ') + "ZAP LOGIC ANALYZER Rev 1.0");
    // A fresh F5 starts at the trigger again.
    session.sendKeys({"F5"});
    ASSERT_TRUE(waitForFirstRow(START_UP_FIRST_ROW)) << session.capture();
}

struct SearchCase {
    const char* name;
    // Digits not typed stay X, so an empty string is a search that matches any sample.
    const char* digits;  // the sixteen digits as typed, bit 15 first
    const char* direction;
    // A forward search tests the start sample first: all X stays at +20, while a pattern that 9
    // does not match moves on.
    const char* thirteenthRow;  // after the search; nullptr: NOT FOUND, the page stays
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// All from the page after one PgDn, whose 13th row is CLOCK +20 (sample 9).
const SearchCase SEARCH_CASES[] = {
    {"ForwardToTheNextSixteen", "0000000000010000", "F", "  +34     +5.702     0010   0000 0000 0001 0000"},
    {"ReverseToTheLastSixteenBefore", "0000000000010000", "r", "  -29     -4.864     0010   0000 0000 0001 0000"},
    {"AllXFindsTheStartSample", "", "f", "  +20     +3.354     0009   0000 0000 0000 1001"},
    {"LowerCaseXAsDontCare", "00000000000xxx11", "F", "  +24     +4.025     000b   0000 0000 0000 1011"},
    {"ABitAboveTheChannelsIsNotFound", "1XXXXXXXXXXXXXXX", "F", nullptr},
};

// Adds only the parameter interface, since TestWithParam would bring in a second ::testing::Test
// base beside that of the listing fixture.
class StateListingSearchE2ETest : public StateListingE2ETest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(StateListingSearchE2ETest, MovesTheMatchToTheThirteenthRow) {
    const SearchCase& c = GetParam();
    session.sendKeys({"PgDn"});
    ASSERT_TRUE(waitForFirstRow("   +8     +1.342     0003   0000 0000 0000 0011")) << session.capture();
    // Kept to show that a failed search puts back exactly this page.
    const std::string pageBefore = session.capture();

    session.sendKeys({"S"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER DATA SEARCH")) << session.capture();
    EXPECT_EQ(session.row(4), std::string(29, ' ') + "FEDC BA98 7654 3210");
    EXPECT_EQ(session.row(5), std::string(29, ' ') + "XXXX XXXX XXXX XXXX");
    session.typeText(c.digits);
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("Search Forward or Reverse (F/R)?")) << session.capture();
    // Keys other than F and R are ignored at the prompt.
    session.sendKeys({"x", "Enter", c.direction});
    if (c.thirteenthRow == nullptr) {
        ASSERT_TRUE(session.waitForText("NOT FOUND - press any key")) << session.capture();
        session.sendKeys({"Space"});
        ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
        EXPECT_EQ(session.capture(), pageBefore);
        return;
    }
    // The search screen has to give way to the listing before its rows are read.
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    EXPECT_EQ(session.row(14), c.thirteenthRow) << session.capture();
}

// One test for each pattern, named after its case.
INSTANTIATE_TEST_SUITE_P(Patterns, StateListingSearchE2ETest, ::testing::ValuesIn(SEARCH_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zap::testing

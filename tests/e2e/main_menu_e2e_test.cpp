/*
 * Drives the program's main menu through a tmux pane and compares the rows, the cursor and the
 * exit status with what a user would see. The fixture gets past the start-up notice first, so the
 * tests begin with the menu drawn. They then send keys or resize the pane, wait for a text that
 * proves the program has reacted, and after that read single rows. Reading a row before such a
 * wait could catch the old screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

// Rows are compared whole, so these 24 blanks check the menu's left margin as well as its text.
const std::string INDENT(24, ' ');

// The real program in an 80x25 tmux pane, started without a configuration file.
class MainMenuE2ETest : public ::testing::Test {
protected:
    // The notice takes one key before the menu comes, so Enter must wait until it is up.
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.waitForText("CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY")) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    }

    TmuxSession session = TmuxSession::wrappedZapla();
};

TEST_F(MainMenuE2ETest, ShowsTheMenuLayout) {
    EXPECT_EQ(session.row(1), "");
    EXPECT_EQ(session.row(2), INDENT + "ZAP LOGIC ANALYZER Rev 1.0");
    EXPECT_EQ(session.row(7), INDENT + "F1  - trigger XXXX XXXX");
    EXPECT_EQ(session.row(8), INDENT + "F2  - trigger valid for 1 clock(s)");
    EXPECT_EQ(session.row(9), INDENT + "F3  - clock   5.96 Khz  167.7 uSec");
    EXPECT_EQ(session.row(16), INDENT + "F9  - INFO");
    EXPECT_EQ(session.row(18), INDENT + "F10 - exit");
    // tmux counts the cursor from 0, while row() counts from 1: 0,18 is column 1 of row 19, just
    // under the F10 line.
    EXPECT_EQ(session.format("#{cursor_x},#{cursor_y}"), "0,18") << "cursor waits at column 1 of row 19";
}

TEST_F(MainMenuE2ETest, InfoScreenAndBack) {
    session.sendKeys({"F9"});
    // The menu has to be gone before row 4 is read, or the row could still be the menu's.
    ASSERT_TRUE(session.waitForTextGone("F10 - exit")) << session.capture();
    EXPECT_EQ(session.row(4), INDENT + "ZAP LOGIC ANALYZER");
    session.sendKeys({"x"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_EQ(session.row(2), INDENT + "ZAP LOGIC ANALYZER Rev 1.0");
}

TEST_F(MainMenuE2ETest, ModifiedFunctionKeysOnlyRedrawTheMenu) {
    // Shift-F1 and Ctrl-F9 are other key words than F1 and F9.
    session.sendKeys({"S-F1", "C-F9", "M-F9", "Up", "Escape"});
    // A redrawn menu gives no new text to wait for, so a plain F9 follows to show that the menu
    // still takes keys.
    session.sendKeys({"F9"});
    ASSERT_TRUE(session.waitForText("F10 on the main menu quits")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
}

TEST_F(MainMenuE2ETest, F10EndsWithStatusZeroLeavingTheMenu) {
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForProgramStatus(), 0) << session.capture();
    EXPECT_EQ(session.row(2), INDENT + "ZAP LOGIC ANALYZER Rev 1.0");
    EXPECT_EQ(session.row(18), INDENT + "F10 - exit");
    EXPECT_EQ(session.format("#{cursor_x},#{cursor_y}"), "0,18") << "the shell's prompt comes at row 19";
    EXPECT_EQ(session.readFile("stty-after"), session.readFile("stty-before"));
}

TEST_F(MainMenuE2ETest, SmallWindowShowsANoticeAndTheMenuComesBack) {
    session.resize(40, 10);
    ASSERT_TRUE(session.waitForText("ZAP needs 80x24 - please enlarge")) << session.capture();
    // One column too few is enough for the notice, though 25 rows would do. At 79 columns the long
    // wording of 56 characters fits; at 40 the short one of 32 was expected.
    session.resize(79, 25);
    ASSERT_TRUE(session.waitForText("ZAP needs an 80x24 terminal - please enlarge this window")) << session.capture();
    session.resize(80, 25);
    ASSERT_TRUE(session.waitForTextGone("ZAP needs")) << session.capture();
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_EQ(session.row(2), INDENT + "ZAP LOGIC ANALYZER Rev 1.0");
    EXPECT_EQ(session.row(9), INDENT + "F3  - clock   5.96 Khz  167.7 uSec");
    // Still answering keys.
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForProgramStatus(), 0);
}

}  // namespace
}  // namespace zap::testing

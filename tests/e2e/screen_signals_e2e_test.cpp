/*
 * Opens four screens of the program in tmux and disturbs each with a terminating signal, a window
 * made too small, or Ctrl-Z and fg. A table pairs each screen with a function that opens it from
 * the main menu and one that presses a key and checks the effect. The parameterized tests run over
 * that table, so a screen added there is covered by all of them. The redraw tests capture the
 * screen before the disturbance and compare it afterwards, and press the answering key last
 * because it changes the picture.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Returns a result instead of asserting, so that the helpers below can pass a failure up to the
// test that called them. The pane is captured after the wait has failed and shows what stood there
// instead.
AssertionResult shows(TmuxSession& session, const std::string& text) {
    if (session.waitForText(text)) return AssertionSuccess();
    return AssertionFailure() << "no \"" << text << "\" on:\n" << session.capture();
}

// Expects the main menu. The row awaited is sample 0: hex 001f is 0000 0000 0001 1111, the five
// lowest bits set.
AssertionResult openListing(TmuxSession& session) {
    session.sendKeys({"F5"});
    return shows(session, "   +0     +0.000     001f   0000 0000 0001 1111");
}

// The search is reached from the listing, so a listing that fails to open is reported as such and
// S is not sent.
AssertionResult openSearch(TmuxSession& session) {
    if (AssertionResult listed = openListing(session); !listed) return listed;
    session.sendKeys({"S"});
    return shows(session, "FEDC BA98 7654 3210");
}

// Waits for the readout as well as the title, so that a capture taken next is less likely to hold
// a half-drawn screen.
AssertionResult openTiming(TmuxSession& session) {
    session.sendKeys({"F6"});
    if (AssertionResult titled = shows(session, "ZAP LOGIC ANALYZER - TIMING"); !titled) return titled;
    return shows(session, "   +0     +0.000     001f   0000 0000 0001 1111");
}

// Waiting for a trigger that never comes: channel 2 low and channel 4 high
// at once never happens on the simulator.
AssertionResult openAcquisition(TmuxSession& session) {
    // Six characters are typed for eight places, highest channel first: xxx1x0 becomes XXX1 X0XX,
    // with channel 4 at 1, channel 2 at 0 and the last two places left at X.
    session.sendKeys({"F1"});
    if (AssertionResult titled = shows(session, "ZAP LOGIC ANALYZER TRIGGER SELECTION"); !titled) return titled;
    session.typeText("xxx1x0");
    session.sendKeys({"Enter"});
    if (AssertionResult set = shows(session, "F1  - trigger XXX1 X0XX"); !set) return set;
    session.sendKeys({"F4"});
    return shows(session, "ACQUIRING DATA with TRIGGER - XXX1 X0XX  and CLOCK -   5.96 Khz  167.7 uSec");
}

// A key on the screen and what it does, to show the screen still answers.
AssertionResult listingAnswers(TmuxSession& session) {
    // One page is eight samples: 8 x 167.7 uSec is 1.342 ms. The line break in the text demands
    // that sample 8 stands directly below the heading, not just somewhere on the screen.
    session.sendKeys({"PgDn"});
    return shows(session, "CLOCK      TIME      DATA\n   +8     +1.342 ");
}

// The digit fills the first place of the pattern, and the other fifteen stay X. The 29 blanks pin
// down the column in which the pattern starts.
AssertionResult searchAnswers(TmuxSession& session) {
    session.sendKeys({"0"});
    return shows(session, "FEDC BA98 7654 3210\n" + std::string(29, ' ') + "0XXX XXXX XXXX XXXX");
}

// One sample further is 167.7 uSec, shown as 0.168 ms. The data is the same 001f as at sample 0,
// so the number and the time are what prove the move.
AssertionResult timingAnswers(TmuxSession& session) {
    session.sendKeys({"Right"});
    return shows(session, "   +1     +0.168     001f   0000 0000 0001 1111");
}

// Here the answer to a key is that the capture ends and the menu returns, so this one leaves its
// screen.
AssertionResult acquisitionAnswers(TmuxSession& session) {
    session.sendKeys({"x"});
    if (session.waitForMenuAfterCapture()) return AssertionSuccess();
    return AssertionFailure() << "the key did not end the capture:\n" << session.capture();
}

// open expects the main menu, and answers expects the screen that open has just brought up.
struct Screen {
    const char* name;
    AssertionResult (*open)(TmuxSession&);
    AssertionResult (*answers)(TmuxSession&);
};

// googletest finds this by argument-dependent lookup and prints the name in its messages; without
// it the struct would be shown as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// The names become parts of test names, so they must be unique and made of letters, digits or
// underscores.
const Screen SCREENS[] = {
    {"Acquisition", openAcquisition, acquisitionAnswers},
    {"Listing", openListing, listingAnswers},
    {"Search", openSearch, searchAnswers},
    {"Timing", openTiming, timingAnswers},
};

// status is what a shell reports for a process ended by a signal, 128 plus its number: SIGTERM is
// 15, hence 143.
struct Signal {
    int number;
    int status;
};

void PrintTo(const Signal& s, std::ostream* os) { *os << sigabbrev_np(s.number); }

// SIGTERM, SIGHUP and SIGINT sent with kill while a screen is open.
class ScreenSignalE2ETest : public ::testing::TestWithParam<std::tuple<Screen, Signal>> {};

TEST_P(ScreenSignalE2ETest, EndsWithItsStatusAndTheTerminalAsItWas) {
    ZAP_REQUIRE_TMUX();
    const auto& [screen, signal] = GetParam();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    ASSERT_TRUE(screen.open(session));
    const pid_t pid = session.programPid();
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, signal.number), 0);
    // Waiting for the status comes first, since the files and the pane's state are meaningful once
    // the program has ended.
    EXPECT_EQ(session.waitForProgramStatus(), signal.status) << session.capture();
    EXPECT_EQ(session.readFile("stty-after"), session.readFile("stty-before"));
    EXPECT_EQ(session.format("#{cursor_flag}"), "1") << "cursor visible";
    EXPECT_EQ(session.format("#{alternate_on}"), "0");
    EXPECT_EQ(session.programFiles(), std::vector<std::string>{}) << "nothing left in the directory";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSignalE2ETest,
                         ::testing::Combine(::testing::ValuesIn(SCREENS),
                                            ::testing::Values(Signal{SIGTERM, 143}, Signal{SIGHUP, 129},
                                                              Signal{SIGINT, 130})),
                         [](const auto& test) {
                             // Gives names such as ListingTERM, as sigabbrev_np leaves out the
                             // SIG.
                             return std::string(std::get<0>(test.param).name) +
                                    sigabbrev_np(std::get<1>(test.param).number);
                         });

class ScreenRedrawE2ETest : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreenRedrawE2ETest, SmallWindowShowsTheNoticeAndTheScreenComesBack) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    ASSERT_TRUE(GetParam().open(session));
    const std::string before = session.capture();

    session.resize(40, 10);
    ASSERT_TRUE(session.waitForText("ZAP needs 80x24 - please enlarge")) << session.capture();
    session.resize(80, 25);
    EXPECT_TRUE(session.waitForScreen(before)) << "before:\n" << before << "after:\n" << session.capture();
    EXPECT_TRUE(GetParam().answers(session));
    EXPECT_EQ(session.programFiles(), std::vector<std::string>{});
}

TEST_P(ScreenRedrawE2ETest, CtrlZThenFgRedrawsTheScreen) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::shell();
    ASSERT_TRUE(session.started());
    session.typeText("stty -g > stty-before");
    session.sendKeys({"Enter"});
    // The modes must be on file before the program starts and changes them.
    ASSERT_TRUE(session.waitForFile("stty-before"));
    session.typeText(zaplaPath().string());
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    ASSERT_TRUE(GetParam().open(session));
    const std::string before = session.capture();

    session.sendKeys({"C-z"});
    ASSERT_TRUE(session.waitForText("Stopped")) << session.capture();
    // Taken while the program is stopped, not after its end: the shell has the terminal at this
    // moment.
    session.typeText("stty -g > stty-after");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForFile("stty-after"));
    EXPECT_EQ(session.readFile("stty-after"), session.readFile("stty-before")) << "the shell gets its terminal back";
    session.typeText("fg");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitForScreen(before)) << "before:\n" << before << "after:\n" << session.capture();
    EXPECT_TRUE(GetParam().answers(session));
    EXPECT_EQ(session.programFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenRedrawE2ETest, ::testing::ValuesIn(SCREENS),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zap::testing

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string TIMING = "ZAP LOGIC ANALYZER - TIMING";

// SGR (1006) reports as a terminal sends them: button code, column, row
// from 1, M pressed or moved, m let go.
std::string report(int code, int column, int row, char end) {
    return "\033[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + end;
}

// The mouse modes tmux has been asked for: SGR reports and buttons with moves.
std::string mouseModes(TmuxSession& session) { return session.format("#{mouse_sgr_flag}#{mouse_button_flag}"); }

// The real program in tmux with a capture taken: mouse reports sent as
// the terminal would send them.
class MouseE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
        ASSERT_TRUE(session.acquire()) << session.capture();
    }
    void mouse(int code, int column, int row, char end = 'M') { session.typeText(report(code, column, row, end)); }
    // Row 4 of the timing view: the cursor's sample, its time and data.
    std::string readout() { return session.row(4); }
    bool waitForChange(const std::string& before, int row) {
        for (int k = 0; k < 100; ++k) {
            if (session.row(row) != before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TmuxSession session = TmuxSession::wrappedZapla();
};

TEST_F(MouseE2ETest, TheTimingViewTakesClicksDragsAndTheWheel) {
    EXPECT_EQ(mouseModes(session), "00") << "the menu leaves the mouse to the terminal";
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText(TIMING)) << session.capture();
    ASSERT_NE(readout().find("   +0 "), std::string::npos) << session.capture();
    EXPECT_EQ(mouseModes(session), "11");

    // A click puts the cursor on the sample under the pointer: further right, a later one.
    std::string before = readout();
    mouse(0, 70, 10);
    mouse(0, 70, 10, 'm');
    ASSERT_TRUE(waitForChange(before, 4)) << session.capture();
    const long right = std::stol(readout());
    EXPECT_GT(right, 0) << readout();
    before = readout();
    mouse(0, 20, 10);
    mouse(0, 20, 10, 'm');
    ASSERT_TRUE(waitForChange(before, 4)) << session.capture();
    EXPECT_LT(std::stol(readout()), right) << readout();

    // The right button, and the left with Shift (4), drag the marker; the cursor stays.
    for (const int code : {2, 4}) {
        SCOPED_TRACE(code);
        const std::string cursor = readout();
        const std::string screen = session.capture();
        mouse(code, 40, 12);
        mouse(code + 32, 45 + code, 12);
        mouse(code, 45 + code, 12, 'm');
        ASSERT_TRUE(session.waitForText("MARKER")) << session.capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NE(session.capture(), screen);
        EXPECT_EQ(readout(), cursor);
    }

    // The wheel around the pointer, here on the cursor: in (64), and out
    // again (65) to the same window.
    before = readout();
    mouse(0, 40, 10);
    mouse(0, 40, 10, 'm');
    ASSERT_TRUE(waitForChange(before, 4)) << session.capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string zoomed = session.row(2);
    const std::string window = session.capture();
    mouse(64, 40, 10);
    ASSERT_TRUE(waitForChange(zoomed, 2)) << session.capture();
    EXPECT_NE(session.row(2).find(":1"), std::string::npos) << session.row(2);
    mouse(65, 40, 10);
    EXPECT_TRUE(session.waitForScreen(window)) << "before:\n" << window << "after:\n" << session.capture();

    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_EQ(mouseModes(session), "00");
}

// The wide picture's cursor readout: the line with the sample's bits.
std::string wideReadout(const std::string& screen) {
    const std::size_t bits = screen.find(" 0000 0000 ");
    if (bits == std::string::npos) return {};
    const std::size_t start = screen.rfind('\n', bits);
    return screen.substr(start + 1, screen.find('\n', bits) - start - 1);
}

TEST_F(MouseE2ETest, TheWidePictureTakesTheMouseToo) {
    session.resize(100, 30);
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText(TIMING)) << session.capture();
    session.sendKeys({"W"});
    ASSERT_TRUE(session.waitForText("ch4")) << session.capture();
    const std::string before = wideReadout(session.capture());
    ASSERT_NE(before.find("   +0 "), std::string::npos) << session.capture();
    mouse(0, 80, 10);
    mouse(0, 80, 10, 'm');
    bool moved = false;
    for (int k = 0; k < 100 && !moved; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        moved = wideReadout(session.capture()) != before;
    }
    EXPECT_TRUE(moved) << session.capture();
    EXPECT_GT(std::stol(wideReadout(session.capture())), 0) << session.capture();
    mouse(2, 30, 10);
    mouse(2, 30, 10, 'm');
    EXPECT_TRUE(session.waitForText("MARKER")) << session.capture();
}

TEST_F(MouseE2ETest, AClickInTheListingBringsItsRowToTheThirteenth) {
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText("CLOCK      TIME      DATA")) << session.capture();
    const std::string clicked = session.row(5);
    const std::string thirteenth = session.row(14);
    ASSERT_NE(clicked, thirteenth);
    mouse(0, 10, 5);
    mouse(0, 10, 5, 'm');
    ASSERT_TRUE(waitForChange(thirteenth, 14)) << session.capture();
    EXPECT_EQ(session.row(14), clicked) << session.capture();
    // The heading is no row to select.
    const std::string screen = session.capture();
    mouse(0, 10, 1);
    mouse(0, 10, 1, 'm');
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session.capture(), screen);
}

TEST_F(MouseE2ETest, EveryWayOutTurnsTheReportsOff) {
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText(TIMING)) << session.capture();
    ASSERT_EQ(mouseModes(session), "11");
    const pid_t pid = session.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(session.waitForProgramStatus(), 143) << session.capture();
    EXPECT_EQ(mouseModes(session), "00");
    EXPECT_EQ(session.readFile("stty-after"), session.readFile("stty-before"));
}

}  // namespace
}  // namespace zap::testing

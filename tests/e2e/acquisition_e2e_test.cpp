#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string HEADER = "CLOCK      TIME      DATA";
const std::string MENU_END = "F10 - exit";
// Channel 2 low and channel 4 high at once: the simulator's chip select is
// low only in the half period when its frame line is low.
const std::string NEVER_SEEN_TRIGGER = "XXX1 X0XX";

// Every listed row holds a sample of five channels: DATA 0000..001f, and the
// bits text says the same.
::testing::AssertionResult rowsAreFiveChannelSamples(TmuxSession& session) {
    for (int r = 2; r <= 25; ++r) {
        std::string row = session.row(r);
        // A sample whose delivery came late carries a mark right of the row.
        if (row.size() == 50 && row.ends_with("  *")) row.resize(47);
        if (row.size() != 47) return ::testing::AssertionFailure() << "row " << r << ": " << row;
        const unsigned long data = std::strtoul(row.substr(21, 4).c_str(), nullptr, 16);
        std::string bits;
        for (int bit = 15; bit >= 0; --bit) {
            bits += (data >> bit & 1) != 0 ? '1' : '0';
            if (bit % 4 == 0 && bit != 0) bits += ' ';
        }
        if (data > 0x1F || row.substr(28) != bits) return ::testing::AssertionFailure() << "row " << r << ": " << row;
    }
    return ::testing::AssertionSuccess();
}

// The real program in an 80x25 tmux pane on the signal simulator, started
// without a configuration file.
class AcquisitionE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
    }

    // Sets the trigger on its screen, typed from bit 7 on.
    void setTrigger(const std::string& typed, const std::string& shown) {
        session.sendKeys({"F1"});
        ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER TRIGGER SELECTION")) << session.capture();
        session.typeText(typed);
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitForText("F1  - trigger " + shown)) << session.capture();
    }

    TmuxSession session = TmuxSession::wrappedZapla();
};

TEST_F(AcquisitionE2ETest, StartUpTriggerCapturesAndReturnsToTheMenu) {
    ASSERT_TRUE(session.acquire("ACQUIRING DATA with TRIGGER - XXXX XXXX  and CLOCK -   5.96 Khz  167.7 uSec"))
        << session.capture();
    EXPECT_EQ(session.row(2), std::string(24, ' ') + "ZAP LOGIC ANALYZER Rev 1.0");

    // The first sample is the trigger: the valid range starts at it.
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    EXPECT_EQ(session.row(2).substr(0, 16), "   +0     +0.000") << session.capture();
    EXPECT_EQ(session.row(3).substr(0, 16), "   +1     +0.168") << session.capture();
    EXPECT_TRUE(rowsAreFiveChannelSamples(session));
    session.sendKeys({"Home"});
    ASSERT_TRUE(session.waitForText(HEADER + "\n   +0 ")) << "nothing before the trigger:\n" << session.capture();
    // The newest sample at 8190: the highest page starts at 8166.
    session.sendKeys({"End"});
    ASSERT_TRUE(session.waitForText(HEADER + "\n+4072   +682.935 ")) << session.capture();
    EXPECT_EQ(session.row(25).substr(0, 16), "+4095   +686.792") << session.capture();
    EXPECT_TRUE(rowsAreFiveChannelSamples(session));
}

TEST_F(AcquisitionE2ETest, HeadingShowsTheChosenClock) {
    session.sendKeys({"F3"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER CLOCK SELECTION")) << session.capture();
    session.sendKeys({"F2"});
    ASSERT_TRUE(session.waitForText("F3  - clock   2.98 Khz  335.4 uSec")) << session.capture();
    ASSERT_TRUE(session.acquire("ACQUIRING DATA with TRIGGER - XXXX XXXX  and CLOCK -   2.98 Khz  335.4 uSec"))
        << session.capture();
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    EXPECT_EQ(session.row(3).substr(0, 16), "   +1     +0.335") << session.capture();
}

TEST(AcquisitionRefusedE2ETest, TimerCountBeyondSixteenBitsChangesNothing) {
    ZAP_REQUIRE_TMUX();
    // 5000 at the slowest clock's multiplier of 16 is 80000 counts.
    TmuxSession session = TmuxSession::wrappedZapla(80, 25, {{"ZOZUZADA.CFG", "379\r\n5000\r\n"}});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForText("F10 - exit")) << "no notice with a configuration file:\n" << session.capture();
    session.sendKeys({"F3"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER CLOCK SELECTION")) << session.capture();
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText("F3  - clock   0.01 Khz  67086.0 uSec")) << session.capture();
    session.sendKeys({"F4"});
    ASSERT_TRUE(session.waitForText("TIMER COUNT 80000 TOO LARGE FOR THIS CLOCK - PRESS ANY KEY")) << session.capture();
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText(HEADER + "\n  -12 ")) << "the start-up samples stay:\n" << session.capture();
}

TEST_F(AcquisitionE2ETest, WaitingLineCountsUpAndAKeyGivesACaptureThatSaysItHasNoTrigger) {
    setTrigger("xxx1x0", NEVER_SEEN_TRIGGER);
    session.sendKeys({"F4"});
    ASSERT_TRUE(session.waitForText("WAITING FOR TRIGGER    0.")) << session.capture();
    ASSERT_TRUE(session.waitForText("WAITING FOR TRIGGER    1.")) << session.capture();
    EXPECT_EQ(session.row(3).substr(0, 20), "WAITING FOR TRIGGER ");
    session.sendKeys({"x"});
    ASSERT_TRUE(session.waitForText("ACQUISITION COMPLETE LOADING DATA\nSTOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY"))
        << session.capture();
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitForMenuAfterCapture()) << session.capture();
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    EXPECT_EQ(session.row(1), HEADER + std::string(44, ' ') + "NO TRIGGER");
    EXPECT_TRUE(rowsAreFiveChannelSamples(session));
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForProgramStatus(), 0) << session.capture();
}

struct EndingKey {
    const char* name;
    const char* key;
};

void PrintTo(const EndingKey& k, std::ostream* os) { *os << k.name; }

class AcquisitionEndedByKeyE2ETest : public AcquisitionE2ETest, public ::testing::WithParamInterface<EndingKey> {};

TEST_P(AcquisitionEndedByKeyE2ETest, TriggerThatNeverComesWaitsForAKey) {
    setTrigger("xxx1x0", NEVER_SEEN_TRIGGER);
    session.sendKeys({"F4"});
    ASSERT_TRUE(session.waitForText("ACQUIRING DATA with TRIGGER - " + NEVER_SEEN_TRIGGER +
                                    "  and CLOCK -   5.96 Khz  167.7 uSec"))
        << session.capture();
    // Three periods of the simulator and more than a whole capture: a
    // capture that wrongly triggered would be over by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(session.capture().find(MENU_END), std::string::npos) << session.capture();

    session.sendKeys({GetParam().key});
    ASSERT_TRUE(session.waitForMenuAfterCapture()) << session.capture();
    EXPECT_EQ(session.row(7), std::string(24, ' ') + "F1  - trigger " + NEVER_SEEN_TRIGGER);
    // The key was taken by the capture, not by the menu, and the program
    // goes on.
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    EXPECT_TRUE(rowsAreFiveChannelSamples(session));
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForProgramStatus(), 0) << session.capture();
}

INSTANTIATE_TEST_SUITE_P(Keys, AcquisitionEndedByKeyE2ETest,
                         ::testing::Values(EndingKey{"Letter", "x"}, EndingKey{"CtrlC", "C-c"},
                                           EndingKey{"Escape", "Escape"}, EndingKey{"FunctionKey", "F10"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zap::testing

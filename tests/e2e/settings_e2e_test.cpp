/*
 * Changes the trigger and the clock through their settings screens in the real program and checks
 * the line the main menu then shows. Each SettingCase names the menu key, the screen's title, the
 * keys to press there and the expected menu line. The list of clock choices has a test of its own
 * outside the fixture, as it needs no parameter and would otherwise run once per case.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string INDENT(24, ' ');

struct SettingCase {
    const char* name;
    const char* menuKey;
    const char* title;
    // Sent without a check in between, so only the final menu line tells whether each key did its
    // part.
    std::vector<std::string> keys;  // on the settings screen, the last one returning to the menu
    // Counted from 1, as row() does.
    int menuRow;
    const char* menuLine;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

const char* const TRIGGER_TITLE = "ZAP LOGIC ANALYZER TRIGGER SELECTION";
const char* const CLOCK_TITLE = "ZAP LOGIC ANALYZER CLOCK SELECTION";

// In the arrow case four Rights lead from bit 7 to bit 3, where 0 is set and the cursor steps on
// to bit 2. Two Lefts go back to bit 4 for the 1, giving XXX1 0XXX.
const SettingCase SETTING_CASES[] = {
    {"TriggerBitSevenToOne", "F1", TRIGGER_TITLE, {"1", "Enter"}, 7, "F1  - trigger 1XXX XXXX"},
    {"TriggerLowerCaseXAndSkipOverTheGap", "F1", TRIGGER_TITLE, {"0", "x", "1", "0", "1", "Enter"}, 7,
     "F1  - trigger 0X10 1XXX"},
    {"TriggerArrowsMoveWithoutChanging", "F1", TRIGGER_TITLE,
     {"Right", "Right", "Right", "Right", "0", "Left", "Left", "1", "Enter"}, 7, "F1  - trigger XXX1 0XXX"},
    {"ClockF2", "F3", CLOCK_TITLE, {"F2"}, 9, "F3  - clock   2.98 Khz  335.4 uSec"},
    {"ClockIgnoresOtherKeysUntilF5", "F3", CLOCK_TITLE, {"Escape", "Enter", "F6", "S-F1", "F10", "F5"}, 9,
     "F3  - clock   0.37 Khz  2683.4 uSec"},
};

// The real program in an 80x25 tmux pane, started without a configuration file.
class SettingsE2ETest : public ::testing::TestWithParam<SettingCase> {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
    }

    TmuxSession session = TmuxSession::wrappedZapla();
};

TEST_P(SettingsE2ETest, MenuShowsTheNewSetting) {
    const SettingCase& c = GetParam();
    session.sendKeys({c.menuKey});
    // The keys may only follow once the screen is up; on the main menu F2 or F10 would mean
    // something else.
    ASSERT_TRUE(session.waitForText(c.title)) << session.capture();
    for (const std::string& key : c.keys) session.sendKeys({key});
    ASSERT_TRUE(session.waitForText(c.menuLine)) << session.capture();
    // The wait accepts the line anywhere on the screen; this pins it to its row and margin.
    EXPECT_EQ(session.row(c.menuRow), INDENT + c.menuLine);
    EXPECT_EQ(session.row(2), INDENT + "ZAP LOGIC ANALYZER Rev 1.0");
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsE2ETest, ::testing::ValuesIn(SETTING_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ClockSelectionE2ETest, ShowsTheFiveChoices) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    session.sendKeys({"F3"});
    ASSERT_TRUE(session.waitForText(CLOCK_TITLE)) << session.capture();
    // Each choice halves the rate and doubles the period of the one above, up to rounding: 5.96 to
    // 2.98 kHz, 167.7 to 335.4 uSec.
    EXPECT_EQ(session.row(4), INDENT + "F1 -   5.96 Khz  167.7 uSec");
    EXPECT_EQ(session.row(5), INDENT + "F2 -   2.98 Khz  335.4 uSec");
    EXPECT_EQ(session.row(6), INDENT + "F3 -   1.49 Khz  670.9 uSec");
    EXPECT_EQ(session.row(7), INDENT + "F4 -   0.75 Khz  1341.7 uSec");
    EXPECT_EQ(session.row(8), INDENT + "F5 -   0.37 Khz  2683.4 uSec");
}

}  // namespace
}  // namespace zap::testing

/*
 * Drives start-up and the main menu from a scripted keyboard, then reads the result back from the
 * text screen and the analyzer state. Keys are queued on the console before startUp() or
 * runMenuLoop() consumes them, so a queue has to end with F10 for the loop to return. A loop that
 * still wants a key when the queue is empty ends in ConsoleClosed, which the INFO test uses as its
 * evidence. Screens behind the menu are reached through MenuActions, which lets a test put probes
 * in their place.
 */
#include <gtest/gtest.h>

#include "acquire/sampler_state.h"
#include "model/analyzer_state.h"
#include "app/start_up.h"
#include "model/configuration_file.h"
#include "app/main_menu.h"
#include "settings/trigger_hold.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "platform/pc/status_source.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

// Leaves start-up to the test body, so that a test can first put a configuration or leftover files
// into the folder.
class MainMenuTest : public testing::FreshStateTest {
protected:
    // Start-up looks in this folder for its configuration and for leftovers, so files have to be
    // written before startUp() runs.
    testing::TempDir dir;

    void startWithoutConfiguration() {
        // Without a configuration file start-up shows a notice and waits for a key; the Enter must
        // be queued before the call. A test that writes the file queues none.
        console.key(KEY_ENTER);
        startUp();
    }
    std::string row(int r) { return textScreen().rowText(r); }
    // Menu text starts after 24 blanks, so a row compares equal only when its indentation is right
    // too.
    std::string tabbed(const std::string& s) { return std::string(24, ' ') + s; }
};

TEST_F(MainMenuTest, StartUpValuesAndTestPattern) {
    startWithoutConfiguration();
    const AnalyzerState& s = state();
    EXPECT_EQ(s.capture.sample(0), 0);
    EXPECT_EQ(s.capture.sample(1), 0);
    EXPECT_EQ(s.capture.sample(2), 1);
    EXPECT_EQ(s.capture.sample(3), 1);
    EXPECT_EQ(s.capture.sample(63), 31);
    EXPECT_EQ(s.capture.sample(64), 0);
    EXPECT_EQ(s.capture.sample(8191), 31);
    // Each value is held for two samples and wraps after 32 values: 63 / 2 = 31, then 64 / 2 = 32
    // masks to 0. ASSERT stops at the first wrong sample instead of reporting thousands.
    for (int i = 0; i < RING_SIZE; ++i) ASSERT_EQ(s.capture.sample(i), (i / 2) & 0x1F) << i;
    EXPECT_EQ(s.capture.firstIndex, 1);
    EXPECT_EQ(s.capture.lastIndex, 8191);
    // With all eight low bits set as don't-care, the menu shows this trigger as XXXX XXXX.
    EXPECT_EQ(s.settings.triggerPattern, 0x00FF);
    EXPECT_EQ(s.settings.triggerDontCare, 0x00FF);
    EXPECT_EQ(s.settings.clockSelect, 7);
    EXPECT_EQ(s.settings.triggerHoldClocks, 1);
    EXPECT_NEAR(s.capture.timeBase.timerPeriod(), 167.71489f, 0.0001);
    EXPECT_EQ(samplerState().capturing, 0);
}

TEST_F(MainMenuTest, StartUpRemovesWhatKilledSavesLeftInTheCurrentFolder) {
    dir.write("OLD.DAT.zap-partial-Ab12Cd", "half a save");
    // The ending resembles a random suffix but lacks the zap-partial mark, so start-up must leave
    // the file alone.
    dir.write("OLD.DAT.4WWuTH", "not known for ours");
    startWithoutConfiguration();
    EXPECT_FALSE(dir.exists("OLD.DAT.zap-partial-Ab12Cd"));
    EXPECT_TRUE(dir.exists("OLD.DAT.4WWuTH"));
}

TEST_F(MainMenuTest, MenuLayout) {
    startWithoutConfiguration();
    drawMainMenu();
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), tabbed("ZAP LOGIC ANALYZER Rev 1.0"));
    EXPECT_EQ(row(3), "");
    EXPECT_NE(row(4), "");
    EXPECT_NE(row(5), "");
    EXPECT_LE(row(4).size(), 80u);
    EXPECT_LE(row(5).size(), 80u);
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(7), tabbed("F1  - trigger XXXX XXXX"));
    EXPECT_EQ(row(8), tabbed("F2  - trigger valid for 1 clock(s)"));
    // The two figures belong together: 1 / 167.7 uSec is about 5.96 Khz.
    EXPECT_EQ(row(9), tabbed("F3  - clock   5.96 Khz  167.7 uSec"));
    EXPECT_EQ(row(10), tabbed("F4  - acquire"));
    EXPECT_EQ(row(11), tabbed("F5  - state"));
    EXPECT_EQ(row(12), tabbed("F6  - timing"));
    EXPECT_EQ(row(13), tabbed("F7  - file"));
    EXPECT_EQ(row(14), tabbed("F8  - calibrate"));
    EXPECT_EQ(row(15), "");
    EXPECT_EQ(row(16), tabbed("F9  - INFO"));
    EXPECT_EQ(row(17), "");
    EXPECT_EQ(row(18), tabbed("F10 - exit"));
    EXPECT_EQ(textScreen().cursorRow(), 19);
    EXPECT_EQ(textScreen().cursorColumn(), 1);
}

TEST_F(MainMenuTest, ConfiguredSlowCountShowsOnTheClockLine) {
    // The file is there, so no notice waits for a key. A period of 54956.0 uSec is about 18.2 Hz,
    // which two decimals show as 0.02 Khz.
    dir.write(CONFIG_FILE_NAME, "279\n-1\n");
    startUp();
    drawMainMenu();
    EXPECT_EQ(row(9), tabbed("F3  - clock   0.02 Khz  54956.0 uSec"));
}

// Each screen the menu can run records that it ran.
std::string ran;
void editTriggerProbe() { ran += "trigger "; }
void selectClockProbe() { ran += "clock "; }
// Records its arguments in decimal, which shows that the menu hands over the current settings:
// 0x12 and 0x34 arrive as 18 and 52, with the start-up clock 7.
void acquireProbe(std::uint16_t p, std::uint16_t d, std::int16_t c) {
    ran += "acquire(" + std::to_string(p) + "," + std::to_string(d) + "," + std::to_string(c) + ") ";
}
void listingProbe() { ran += "state "; }
void timingProbe() { ran += "timing "; }
void fileProbe() { ran += "file "; }
void calibrateProbe() { ran += "calibrate "; }

TEST_F(MainMenuTest, WholeKeyWordsChooseTheScreens) {
    startWithoutConfiguration();
    // The probes are matched to the members by position. The trigger hold action is not among
    // them, so F2 leaves no entry in the record.
    const MenuActions actions{editTriggerProbe, selectClockProbe, acquireProbe, listingProbe,
                              timingProbe,      fileProbe,        calibrateProbe};
    // The record outlives a single test, so it is emptied before the loop runs.
    ran.clear();
    state().settings.triggerPattern = 0x12;
    state().settings.triggerDontCare = 0x34;
    console.keys({KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8,
                  // modified function keys, characters and arrows only redraw
                  functionKey(1, true), functionKey(4, false, true), functionKey(7, false, false, true), 0x3B31,
                  keyWordForChar('a'), KEY_UP, KEY_ESC, KEY_ENTER, KEY_F10});
    EXPECT_EQ(runMenuLoop(actions), 0);
    EXPECT_EQ(ran, "trigger clock acquire(18,52,7) state timing file calibrate ");
    EXPECT_EQ(row(18), tabbed("F10 - exit"));
}

TEST_F(MainMenuTest, InfoScreenWaitsForOneKey) {
    startWithoutConfiguration();
    // No key follows F9, so the INFO screen runs out of input while waiting. The exception leaves
    // its text on the screen for the checks below.
    console.keys({KEY_F9});
    try {
        runMenuLoop(MenuActions{});
        FAIL() << "the INFO screen should still wait for a key";
    } catch (const ConsoleClosed&) {
    }
    EXPECT_EQ(row(4), tabbed("ZAP LOGIC ANALYZER"));
    EXPECT_EQ(row(5), "");
    EXPECT_NE(row(6), "");
    EXPECT_NE(row(8), "");
    EXPECT_EQ(row(9), "");
    EXPECT_NE(row(10), "");
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(row(12), tabbed(std::string("sampler: ") + samplerPolicyText()));
    // The exception ended the first loop, so this one begins at the menu: the arrow just redraws
    // it and F10 leaves.
    console.keys({KEY_LEFT, KEY_F10});
    EXPECT_EQ(runMenuLoop(MenuActions{}), 0);
    EXPECT_EQ(row(2), tabbed("ZAP LOGIC ANALYZER Rev 1.0"));
}

TEST_F(MainMenuTest, TheInputLineIsCutToItsColumnAndShowsNoControlBytes) {
    class NamedSource : public StatusSource {
    public:
        std::uint8_t read() override { return 0x78; }
        std::string description() const override {
            return "input: /dev/\x1b]0;pwned\x07" + std::string(60, 'p') + "/parport0";
        }
    };
    startWithoutConfiguration();
    overrideStatusSource(std::make_unique<NamedSource>());
    drawMainMenu();
    // The line is already on the text screen, so the source can be withdrawn before the check.
    overrideStatusSource(nullptr);
    // Each control byte becomes four visible characters, so the text before the p's takes 12 + 4 +
    // 8 + 4 = 28. Cutting at 55 leaves room for 27 of the 60 p's, and with the indentation the row
    // ends at column 79.
    EXPECT_EQ(row(5), tabbed("input: /dev/\\x1b]0;pwned\\x07" + std::string(55 - 28, 'p')));
}

}  // namespace
}  // namespace zap

namespace zap {
namespace {

class MenuModesTest : public testing::FreshStateTest {
protected:
    // Members are built before the constructor body, so start-up already runs in this empty folder
    // and finds no configuration.
    testing::TempDir dir;
    MenuModesTest() {
        console.key(KEY_ENTER);
        startUp();
    }
    std::string row(int r) { return textScreen().rowText(r); }
    std::string tabbed(const std::string& s) { return std::string(24, ' ') + s; }
};

// The F1 and F3 lines read as they always have until a pulse or a share
// other than the port's own is set; F2's shows the hold.
TEST_F(MenuModesTest, LinesShowAPulseTheHoldAndAShareOnlyWhenSet) {
    drawMainMenu();
    EXPECT_EQ(row(7), tabbed("F1  - trigger XXXX XXXX"));
    EXPECT_EQ(row(9), tabbed("F3  - clock   5.96 Khz  167.7 uSec"));
    state().settings.pulse = *parsePulseTrigger("3:L>10ms", 5);
    state().settings.triggerHoldClocks = 4;
    state().input.pretriggerPercent = 10;
    drawMainMenu();
    EXPECT_EQ(row(7), tabbed("F1  - trigger XXXX XXXX  pulse 3:L>10ms"));
    EXPECT_EQ(row(8), tabbed("F2  - trigger valid for 4 clock(s)"));
    EXPECT_EQ(row(9), tabbed("F3  - clock   5.96 Khz  167.7 uSec  pretrigger 10%"));
}

TEST_F(MenuModesTest, F2AsksForTheHoldAndKeepsItOnEscOrNothing) {
    const MenuActions actions{.editTriggerHold = [] { editTriggerHold(analyzerState().settings); }};
    struct Case {
        const char* typed;
        std::int16_t hold;
    };
    // The hold carries over from case to case, so their order matters. Enter alone keeps the 3 and
    // Esc drops the typed 9. In the fourth case 0, 32768 and x are refused and asked for again
    // until 32767, the largest 16-bit signed value, is accepted.
    for (const Case c : {Case{"3\r", 3}, Case{"\r", 3}, Case{"9\x1b", 3}, Case{"0\r32768\rx\r32767\r", 32767}, Case{"1\r", 1}}) {
        SCOPED_TRACE(c.typed);
        console.key(KEY_F2).type(c.typed).key(KEY_F10);
        EXPECT_EQ(runMenuLoop(actions), 0);
        EXPECT_EQ(state().settings.triggerHoldClocks, c.hold);
    }
    EXPECT_EQ(row(8), tabbed("F2  - trigger valid for 1 clock(s)"));
}

TEST_F(MenuModesTest, RStartsRepeatModeInEitherCaseAndAltROnlyRedraws) {
    // Static so that the lambda can count without capturing. It keeps its value if the test is
    // repeated in one process, hence the reset below.
    static int runs = 0;
    runs = 0;
    const MenuActions actions{.runRepeatMode = [] { ++runs; }};
    console.keys({keyWordForChar('r'), keyWordForChar('R'), altKeyWord('r'), KEY_F10});
    EXPECT_EQ(runMenuLoop(actions), 0);
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace zap

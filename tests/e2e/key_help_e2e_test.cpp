#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

// One screen: the keys from the main menu that open it (each sent on its
// own, so that Esc and the next key are never read as Alt and a key), a
// text it shows (its heading where it has one: a screen taller than the
// terminal would have scrolled it away), its help's title and one of the help's lines, and the
// keys that leave it for the menu again.
struct HelpCase {
    const char* name;
    std::vector<std::string> open;
    const char* shows;
    const char* title;
    const char* helpLine;
    std::vector<std::string> leave;
};

const std::vector<HelpCase> SCREENS{
    {"main menu", {}, "F10 - exit", "MAIN MENU", "F10              exit", {}},
    {"trigger", {"F1"}, "TRIGGER SELECTION", "TRIGGER SELECTION", "X                the bit under the cursor", {"Enter"}},
    {"clock", {"F3"}, "CLOCK SELECTION", "CLOCK SELECTION", "F5               a sixteenth", {"F1"}},
    {"file menu", {"F7"}, "F10 - CANCEL", "FILE MENU", "F2               load a capture", {"F10"}},
    {"file name", {"F7", "F2"}, "enter file name :", "FILE NAME", "Esc              give the prompt up", {"Escape"}},
    {"info", {"F9"}, "sampler:", "INFO", "any other key    back to the main menu", {"Enter"}},
    {"inputs", {"I"}, "INPUT SELECTION", "INPUT SELECTION", "1..9             the input of that number", {"Escape"}},
    {"calibration", {"F8"}, "Select port LPT1 or LPT2", "CALIBRATION", "2                LPT2", {}},
    {"listing", {"F5"}, "CLOCK      TIME      DATA", "STATE LISTING", "M                mark the 13th row", {"Escape"}},
    {"pattern search", {"F5", "S"}, "DATA SEARCH", "DATA SEARCH", "Enter            this pattern", {"Enter", "F", "Escape"}},
    {"go to", {"F5", "G"}, "GO TO", "GO TO", "Home             the cursor to the start", {"Escape", "Escape"}},
#if ZAP_WITH_DECODE
    // Without the decoders D says so and any key, ? too, goes back.
    {"decoders", {"F5", "D"}, "ZAP LOGIC ANALYZER - PROTOCOL DECODERS", "PROTOCOL DECODERS", "Tab              the channels and options", {"Escape", "Escape"}},
#endif
    {"annotation rows", {"F5", "R"}, "ANNOTATION ROWS", "ANNOTATION ROWS", "Space            show or hide the row", {"Escape", "Escape"}},
    {"timing", {"F6"}, "ZAP LOGIC ANALYZER - TIMING", "TIMING DIAGRAM", "W                the wide picture", {"Escape"}},
    {"wide picture", {"F6", "W"}, "ch4", "WIDE TIMING PICTURE", "W                the wide picture", {"W", "Escape"}},
};

// Every screen in a terminal of 80x25 and one of 80x24: it shows what it
// always has, ? puts its keys in its place, and Esc brings it back exactly.
class KeyHelpE2ETest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
        ASSERT_TRUE(session.acquire()) << session.capture();
    }
    void send(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            session.sendKeys({key});
            // Long enough apart that Esc is a key of its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    TmuxSession session = TmuxSession::wrappedZapla(80, GetParam());
};

TEST_P(KeyHelpE2ETest, QuestionMarkShowsEachScreensKeysAndEscPutsTheScreenBack) {
    const int rows = GetParam();
    for (const HelpCase& screen : SCREENS) {
        SCOPED_TRACE(screen.name);
        send(screen.open);
        ASSERT_TRUE(session.waitForText(screen.shows)) << session.capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string before = session.capture();
        session.sendKeys({"?"});
        ASSERT_TRUE(session.waitForText(std::string(screen.title) + " - KEYS")) << session.capture();
        EXPECT_NE(session.capture().find(screen.helpLine), std::string::npos) << session.capture();
        EXPECT_NE(session.row(rows).find("Esc closes this help"), std::string::npos) << session.capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        session.sendKeys({"Escape"});
        EXPECT_TRUE(session.waitForScreen(before)) << "before:\n" << before << "after:\n" << session.capture();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (std::string(screen.name) == "calibration") {
            // The port digit echoed, a line while it measures, then its report.
            session.sendKeys({"1"});
            ASSERT_TRUE(session.waitForText("(1/2) :1 ")) << session.capture();
            ASSERT_TRUE(session.waitForText("complete - press any key", std::chrono::seconds(60))) << session.capture();
            // The measuring line stands only while it measures: it is looked for in what the program wrote.
            EXPECT_NE(session.readFile("pane-output").find("MEASURING THE SAMPLING ON LPT1 - PLEASE WAIT"), std::string::npos);
            session.sendKeys({"Enter"});
        }
        send(screen.leave);
        ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, KeyHelpE2ETest, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& height) { return "Rows" + std::to_string(height.param); });

}  // namespace
}  // namespace zap::testing

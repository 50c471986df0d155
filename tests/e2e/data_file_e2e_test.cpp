/*
 * Drives the real program in a tmux pane through its file menu and checks the screen, the bytes on
 * disk and the list of files left behind. The pane is drawn asynchronously, so the steps wait for
 * a known text before they send the next key or capture the screen. Both helpers, answerFileMenu
 * and listingPage, must start from the main menu. listingPage returns there itself, while
 * answerFileMenu stops after its last Enter and leaves the caller to wait for the menu or for a
 * message. The last tests cover a file named on the command line and the editing of the name
 * prompt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sigrok/sigrok_library.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string HEADER = "CLOCK      TIME      DATA";
// Tells the main menu from the file menu, whose own F10 line says CANCEL.
const std::string MENU_END = "F10 - exit";
// The top listing row of the built-in test pattern, used as proof that no other samples are
// loaded. Twelve clocks before the trigger at 5.96 kHz are 2.013 ms, and 0019 is the same value as
// the bits after it.
const std::string START_UP_FIRST_ROW = "  -12     -2.013     0019   0000 0000 0001 1001";
constexpr std::size_t DATA_FILE_SIZE = 16896;

// Low byte first, as a signed 16-bit value: FE 0F gives 0x0FFE = 4094 and FF FF gives -1. The
// unsigned casts keep a byte of 0x80 or more from spreading its sign over the other byte. offset +
// 1 must lie inside bytes, so check the size first.
int littleEndianWord(const std::string& bytes, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[offset]) |
                                     static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Opens the file menu, chooses F1 (save) or F2 (load) and answers the name
// prompt, a blank Enter first: the prompt waits for a word.
::testing::AssertionResult answerFileMenu(TmuxSession& session, const std::string& key, const std::string& name) {
    session.sendKeys({"F7"});
    if (!session.waitForText("ZAP LOGIC ANALYZER FILE MENU"))
        return ::testing::AssertionFailure() << "no file menu:\n" << session.capture();
    session.sendKeys({key});
    // The pane's lines come without their trailing blanks.
    if (!session.waitForText("enter file name :"))
        return ::testing::AssertionFailure() << "no name prompt:\n" << session.capture();
    session.sendKeys({"Enter"});
    session.typeText(name);
    session.sendKeys({"Enter"});
    // Success means only that the keys were sent, not that the file was saved or loaded.
    return ::testing::AssertionSuccess();
}

// On failure the returned text is an explanation with the screen, not a page, so the caller's
// comparison fails and can print it.
std::string listingPage(TmuxSession& session) {
    session.sendKeys({"F5"});
    if (!session.waitForText(HEADER)) return "no listing:\n" + session.capture();
    const std::string page = session.capture();
    session.sendKeys({"Escape"});
    if (!session.waitForText(MENU_END)) return "no menu after the listing:\n" + session.capture();
    return page;
}

TEST(DataFileE2ETest, SavedCaptureLoadsInANewProcess) {
    ZAP_REQUIRE_TMUX();
    // These two strings are all that passes from the first session to the second, which starts
    // after the block has ended the first.
    std::string saved;
    std::string savedPage;
    {
        TmuxSession session = TmuxSession::wrappedZapla();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
        ASSERT_TRUE(session.acquire()) << session.capture();
        savedPage = listingPage(session);
        // rfind with position 0 tests for a prefix. The page must start at clock +0, where the
        // start-up pattern starts at -12, so the acquisition did replace the samples.
        ASSERT_EQ(savedPage.rfind(HEADER + "\n   +0     +0.000 ", 0), 0u) << savedPage;

        ASSERT_TRUE(answerFileMenu(session, "F1", "capture.zap"));
        ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
        EXPECT_EQ(session.capture().find("PRESS ANY KEY"), std::string::npos) << "a save shows nothing";
        saved = session.readFile("capture.zap");
        ASSERT_EQ(saved.size(), DATA_FILE_SIZE);
        EXPECT_EQ(littleEndianWord(saved, 4), 7) << "clockSelect";
        EXPECT_EQ(littleEndianWord(saved, 12), 4094) << "firstIndex";
        EXPECT_EQ(littleEndianWord(saved, 14), 8190) << "lastIndex";
        EXPECT_EQ(session.programFiles(), std::vector<std::string>{"capture.zap"}) << "nothing but the file";
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForProgramStatus(), 0);
    }

    TmuxSession session = TmuxSession::wrappedZapla(80, 25, {{"capture.zap", saved}});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    // Without this check the comparison after the load could pass on samples that were there from
    // the start.
    ASSERT_EQ(listingPage(session).find(HEADER + "\n" + START_UP_FIRST_ROW + "\n"), 0u)
        << "a new process starts with the test pattern";

    ASSERT_TRUE(answerFileMenu(session, "F2", "capture.zap"));
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    EXPECT_EQ(session.capture().find("PRESS ANY KEY"), std::string::npos) << "a load shows nothing";
    EXPECT_EQ(listingPage(session), savedPage);

    // Saved again under another name: the same bytes.
    ASSERT_TRUE(answerFileMenu(session, "F1", "copy.zap"));
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    // Compared inside EXPECT_TRUE, so a difference prints the message instead of thousands of
    // binary bytes.
    EXPECT_TRUE(session.readFile("copy.zap") == saved) << "the copy differs from the loaded file";
    EXPECT_EQ(session.readFile("capture.zap"), saved) << "a load leaves its file alone";
    EXPECT_EQ(session.programFiles(), (std::vector<std::string>{"capture.zap", "copy.zap"}));
}

// One refused file name. The name field becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct RefusedCase {
    const char* name;
    const char* menuKey;
    const char* fileName;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase; without it a case is printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The names depend on what the test sets up: folder is a directory, short.zap has 4000 bytes where
// a data file has 16896, and missing.zap is never created.
const RefusedCase REFUSED_CASES[] = {
    {"LoadOfAMissingFile", "F2", "missing.zap", "CAN NOT OPEN FILE - PRESS ANY KEY"},
    {"SaveOntoADirectory", "F1", "folder", "CAN NOT OPEN FILE - PRESS ANY KEY"},
    {"LoadOfADirectory", "F2", "folder", "CAN NOT OPEN FILE - PRESS ANY KEY"},
    {"LoadOfAShortFile", "F2", "short.zap", "FILE TOO SHORT - PRESS ANY KEY"},
};

class DataFileRefusedE2ETest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DataFileRefusedE2ETest, ShowsTheMessageAndChangesNothing) {
    ZAP_REQUIRE_TMUX();
    const RefusedCase& c = GetParam();
    TmuxSession session = TmuxSession::wrappedZapla(80, 25, {{"short.zap", std::string(4000, '\1')}});
    ASSERT_TRUE(session.started());
    // Made while the program already runs, which is early enough because the name is not given
    // until later.
    std::filesystem::create_directory(session.directory() / "folder");
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    const std::string menu = session.capture();

    ASSERT_TRUE(answerFileMenu(session, c.menuKey, c.fileName));
    ASSERT_TRUE(session.waitForText(c.message)) << session.capture();
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    // The whole screen must match the one before the attempt, so no rest of the message or prompt
    // may stay on it.
    EXPECT_EQ(session.capture(), menu);
    EXPECT_EQ(listingPage(session).find(HEADER + "\n" + START_UP_FIRST_ROW + "\n"), 0u) << "samples unchanged";
    EXPECT_EQ(session.readFile("short.zap"), std::string(4000, '\1'));
    EXPECT_TRUE(std::filesystem::is_empty(session.directory() / "folder"));
    // Also shows that the failed load did not create missing.zap.
    EXPECT_EQ(session.programFiles(), (std::vector<std::string>{"folder", "short.zap"})) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Files, DataFileRefusedE2ETest, ::testing::ValuesIn(REFUSED_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DataFileE2ETest, OtherKeysLeaveTheFileMenuAtOnce) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    // S-F1 and M-F2 are tmux's names for Shift-F1 and Alt-F2, which must not count as F1 or F2. If
    // one did, the name prompt would open and the wait for the main menu would fail.
    for (const char* key : {"F10", "S-F1", "M-F2", "Escape", "x"}) {
        session.sendKeys({"F7"});
        ASSERT_TRUE(session.waitForText("F10 - CANCEL")) << key << "\n" << session.capture();
        session.sendKeys({key});
        ASSERT_TRUE(session.waitForText(MENU_END)) << key << "\n" << session.capture();
    }
    EXPECT_EQ(session.programFiles(), std::vector<std::string>{});
}

TEST(DataFileE2ETest, ZaplaWithAFileStartsWithItLoadedOrSaysWhyItCannot) {
    ZAP_REQUIRE_TMUX();
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: zapla reads no VCD or session file";
    // One signal that changes at 0, 3, 5 and 40 us. With a row for each microsecond, rows +0 to +2
    // show 0 and row +3, at 0.003 ms, is the first to show 1.
    const std::string vcd =
        "$timescale 1 us $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n$enddefinitions $end\n"
        "#0\n0!\n#3\n1!\n#5\n0!\n#40\n1!\n";
    {
        TmuxSession session = TmuxSession::wrappedZapla(80, 25, {{"pulse.vcd", vcd}}, "pulse.vcd");
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
        session.sendKeys({"F5"});
        // The heading can stand before the rows are drawn: wait for them all.
        EXPECT_TRUE(session.waitForText("NO TRIGGER\n   +0     +0.000     0   0\n   +1     +0.001     0   0\n"
                                        "   +2     +0.002     0   0\n   +3     +0.003     1   1\n"))
            << session.capture();
        session.sendKeys({"Escape"});
        ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForProgramStatus(), 0);
    }
    // Refused before any screen, whether or not there is a terminal.
    TempDir dir;
    // The file has to exist, so that the second case below is refused for its option and not for a
    // missing file.
    dir.write("pulse.vcd", vcd);
    for (const auto& [argument, said] : std::vector<std::pair<std::string, std::string>>{
             {"nothere.sr", "zapla: nothere.sr: No such file or directory\n"},
             {"pulse.vcd:samplerate=abc",
              "zapla: pulse.vcd:samplerate=abc: vcd has no option samplerate (it takes numchannels, skip, downsample, compress)\n"}}) {
        const CommandResult result = runCommand({zaplaPath().string(), argument});
        EXPECT_EQ(result.status, 1) << argument;
        // The whole output is compared, so anything printed besides the one line fails too.
        EXPECT_EQ(result.output, said);
    }
}

// The name prompt reads one line: a line of two names pasted at it saves the
// first, and the next save asks again; Esc leaves the prompt.
TEST(DataFileE2ETest, ThePromptTakesOneLineAndEscLeavesIt) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    ASSERT_TRUE(answerFileMenu(session, "F1", "A.DAT B.DAT"));
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    // If the rest of the first line were kept, this save would take B.DAT as its name, and the
    // list at the end would show it.
    ASSERT_TRUE(answerFileMenu(session, "F1", "C.DAT"));
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    for (const char* key : {"F1", "F2"}) {
        session.sendKeys({"F7"});
        ASSERT_TRUE(session.waitForText("F10 - CANCEL")) << key << "\n" << session.capture();
        session.sendKeys({key});
        ASSERT_TRUE(session.waitForText("enter file name :")) << key << "\n" << session.capture();
        // Typed without Enter, so Esc has a name to throw away; a save that went through would
        // leave ESC.DAT in the final list.
        session.typeText("ESC.DAT");
        session.sendKeys({"Escape"});
        ASSERT_TRUE(session.waitForText(MENU_END)) << key << "\n" << session.capture();
    }
    EXPECT_EQ(session.programFiles(), (std::vector<std::string>{"A.DAT", "C.DAT"}));
}

}  // namespace
}  // namespace zap::testing

// The analyzer with a configuration that is no regular file, under a
// file-size limit, and with a file name typed beyond ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace zap::testing {
namespace {

// Start-up's notice, which the tests wait for word by word. The calibration's own message lacks
// the "USING DEFAULTS" part, so neither text can be taken for the other.
constexpr const char* NO_CONFIGURATION = "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY";

// zapla as under WRAPPER_SCRIPT, after a shell line (no single quotes) that
// prepares its folder or its limits, run by the shell that becomes zapla.
TmuxSession zaplaAfter(const std::string& preparation) {
    // The inner body stands in single quotes, so a quote in the preparation would end it early.
    // Its $0 is the path that run.sh received as $1. The process number is written before the
    // preparation, or a limit of 0 would already stop that write; exec then keeps the number, so
    // it is zapla's. Limits set in the inner shell do not reach the outer one, which can still
    // write exit-status. The long sleep keeps the pane open after zapla has ended.
    const std::string script = "stty -g > stty-before\n"
                               "sh -c 'echo $$ > zapla.pid; " + preparation + "; exec \"$0\"' \"$1\"\n"
                               "echo $? > exit-status\n"
                               "stty -g > stty-after\n"
                               "exec sleep 600\n";
    return TmuxSession("sh ./run.sh " + zaplaPath().string(), 80, 25, {{"run.sh", script}});
}

// Needs the main menu on the screen and leaves it there again. A failed wait comes back as a text
// with the screen in it, so a comparison of two pages shows what went wrong.
std::string listingPage(TmuxSession& session) {
    session.sendKeys({"F5"});
    if (!session.waitForText("CLOCK      TIME      DATA")) return "no listing:\n" + session.capture();
    const std::string page = session.capture();
    session.sendKeys({"Escape"});
    if (!session.waitForText("F10 - exit")) return "no menu after the listing:\n" + session.capture();
    return page;
}

// Opening such a path can succeed or hang where a missing file simply fails: a FIFO opened for
// reading waits for a writer, /dev/null reads as empty and /dev/tty would wait for keys. All four
// must end in the same notice and the same defaults.
TEST(UnusualFilesE2ETest, AConfigurationThatIsNoRegularFileIsOneThatCannotBeOpened) {
    ZAP_REQUIRE_TMUX();
    struct Case {
        const char* name;
        const char* preparation;
    };
    const Case cases[] = {
        {"FIFO", "mkfifo ZOZUZADA.CFG"},
        {"directory", "mkdir ZOZUZADA.CFG"},
        {"character device", "ln -s /dev/null ZOZUZADA.CFG"},
        {"terminal", "ln -s /dev/tty ZOZUZADA.CFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a session of its own, as the preparation creates ZOZUZADA.CFG and would
        // fail where one exists.
        TmuxSession session = zaplaAfter(c.preparation);
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.waitForText(NO_CONFIGURATION)) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
        // The defaults' input (LPT1), not address 0.
        EXPECT_NE(session.row(5).find("LPT1"), std::string::npos) << session.capture();
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForProgramStatus(), 0);
    }
}

TEST(UnusualFilesE2ETest, OverTheFileSizeLimitASaveFailsAndTheCaptureStays) {
    ZAP_REQUIRE_TMUX();
    // POSIX counts this limit in units of 512 bytes, so 8 allows files of 4096 bytes. A write
    // beyond it raises SIGXFSZ, which by default ends the process; reaching the menu again and
    // leaving with status 0 shows that zapla lives on.
    TmuxSession session = zaplaAfter("ulimit -f 8");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    ASSERT_TRUE(session.acquire()) << session.capture();
    // Taken before the save, as the reference for the same page afterwards.
    const std::string before = listingPage(session);
    session.sendKeys({"F7"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER FILE MENU")) << session.capture();
    session.sendKeys({"F1"});
    ASSERT_TRUE(session.waitForText("enter file name :")) << session.capture();
    session.typeText("CAP.DAT");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("CAN NOT WRITE FILE - PRESS ANY KEY")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_EQ(listingPage(session), before) << "the capture changed";
    // The message after << is evaluated only on a failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(session.programFiles().empty()) << session.programFiles().front();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForProgramStatus(), 0);
}

TEST(UnusualFilesE2ETest, OverTheFileSizeLimitTheCalibrationSaysItCannotWrite) {
    ZAP_REQUIRE_TMUX();
    // With 0 not one byte fits into a regular file, though an empty one can still be created. The
    // check for no files at the end therefore also covers an empty file left behind.
    TmuxSession session = zaplaAfter("ulimit -f 0");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    session.sendKeys({"F8"});
    ASSERT_TRUE(session.waitForText("Select port LPT1 or LPT2 (1/2) :")) << session.capture();
    session.typeText("1");
    // The hold check takes as many half seconds as this machine needs counts.
    ASSERT_TRUE(session.waitForTextWhileTheScreenChanges("CAN NOT OPEN CONFIG FILE - PRESS ANY KEY")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_TRUE(session.programFiles().empty()) << session.programFiles().front();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForProgramStatus(), 0);
}

TEST(UnusualFilesE2ETest, OverTheFileSizeLimitTheCaptureCommandExitsOneWithAMessage) {
    TempDir dir;
    // The path is passed as $0, which spares quoting it inside the script. Because of exec the
    // status is that of zapla, not of a shell around it.
    const CommandResult result = runCommand({"sh", "-c", "ulimit -f 8; exec \"$0\" capture --input simulator --timeout 5 -o cap.dat",
                                             zaplaPath().string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("zapla: cap.dat: cannot write: File too large\n"), std::string::npos) << result.output;
    EXPECT_FALSE(dir.exists("cap.dat"));
    // Stricter than the line before: a partial file under another name would fail here too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(UnusualFilesE2ETest, ANameTypedBeyondAsciiIsEchoedAndSavedAsTyped) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla();
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    session.sendKeys({"F7"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER FILE MENU")) << session.capture();
    session.sendKeys({"F1"});
    ASSERT_TRUE(session.waitForText("enter file name :")) << session.capture();
    session.typeText("caf\xc3\xa9\xc3\xa8");
    // Must take away the whole last character, which is two bytes long. Removing only \xa8 would
    // leave a lone \xc3 before ".DAT", and the echo and the file name would both differ.
    session.sendKeys({"BSpace"});
    session.typeText(".DAT");
    ASSERT_TRUE(session.waitForText("enter file name : caf\xc3\xa9.DAT")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    const std::vector<std::string> files = session.programFiles();
    EXPECT_EQ(files, std::vector<std::string>{"caf\xc3\xa9.DAT"});
}

}  // namespace
}  // namespace zap::testing

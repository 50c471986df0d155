/*
 * Scripted keys drive the save and load menu against real files in a temporary folder, and the
 * tests then look at the screen, the files and the shared analyzer state. Keys are queued before
 * fileMenu() runs; it returns once it has what it needs, and a read past the end of the script
 * throws ConsoleClosed. So a count of zero keys left, with no exception, shows that exactly the
 * queued keys were wanted. Refused loads are checked with a StateSnapshot taken beforehand, and
 * failed saves by reading the old file back. Saves that need a read-only or full filesystem run in
 * a child process, which reports back as text.
 */
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "model/analyzer_state.h"
#include "app/start_up.h"
#include "app/main_menu.h"
#include "files/data_file_codec.h"
#include "files/data_file_fixture.h"
#include "files/file_menu.h"
#include "platform/console/console.h"
#include "support/child_process.h"
#include "platform/sigrok/sigrok_library.h"
#include "support/fresh_state.h"
#include "support/rate_capture.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;

// Indents the menu rows and the file name prompt. Failure messages are compared without it, since
// they start in the first column.
const std::string TABS(24, ' ');

// Everything a load may or may not change, to see that a refused one changed nothing.
struct StateSnapshot {
    DataFileContents contents;
    // Derived from the capture's time base, and held separately so that a change of period alone
    // is noticed.
    float samplePeriod = 0;
    std::uint16_t timerDivisor = 0;
    std::uint16_t portAddress = 0;

    // Copies plain values out, including the one behind portAddress.load(), so later changes to
    // the live state can't reach the snapshot.
    static StateSnapshot of(const AnalyzerState& s) {
        return {DataFileContents{s.settings, s.capture}, s.capture.timeBase.timerPeriod(), s.timerDivisor, s.portAddress.load()};
    }
    // Floats are compared exactly, with no tolerance: a refused load must leave the very same
    // values, not close ones.
    bool operator==(const StateSnapshot&) const = default;
};

// Low byte first, as the data file stores its words: 8191 is 0x1FFF and gives FF 1F. The braces
// build a string of exactly two characters, so a zero byte, as in 0x00FF, is kept.
std::string uint16Bytes(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

class FileMenuTest : public testing::FreshStateTest {
protected:
    // Tests type relative names at the prompt and then look for the files through dir, so this
    // must be the working directory while a test runs.
    testing::TempDir dir;

    FileMenuTest() {
        // Written before startUp(), so that start-up runs with a configuration present.
        dir.write("ZOZUZADA.CFG", "379\n200\n");
        startUp();
    }
    std::string row(int r) { return textScreen().rowText(r); }
    // Queues the whole dialogue first, then runs the menu. It suits only saves that succeed: a
    // failure message waits for one more key, which is not queued here, so tests of failures write
    // their own script.
    void save(const std::string& name) {
        console.key(KEY_F1).type(name + "\r");
        fileMenu(analyzerState().settings, analyzerState().capture);
    }
    // The counterpart of save() with F2, and likewise without a key to answer a failure message.
    void load(const std::string& name) {
        console.key(KEY_F2).type(name + "\r");
        fileMenu(analyzerState().settings, analyzerState().capture);
    }
    // The message row after a failure: the line the prompt and its echo left.
    void expectFailureShown(const std::string& message) {
        // Callers queue one key after the name. If it is still there, the menu returned without
        // giving the user time to read the message.
        EXPECT_EQ(console.keysLeft(), 0u) << "the key after the message was not waited for";
        bool found = false;
        // Searches the whole screen because the message's row is not fixed, but the row must match
        // in full, so text left over from the prompt counts as a failure.
        for (int r = 1; r <= 25; ++r) found = found || row(r) == message;
        EXPECT_TRUE(found) << "no row reads \"" << message << "\"";
    }
};

TEST_F(FileMenuTest, ShowsTheMenu) {
    console.key(KEY_F10);
    fileMenu(analyzerState().settings, analyzerState().capture);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), TABS + "ZAP LOGIC ANALYZER FILE MENU");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), TABS + "F1  - SAVE DATA FILE");
    EXPECT_EQ(row(5), TABS + "F2  - LOAD DATA FILE");
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(7), TABS + "F10 - CANCEL");
}

TEST_F(FileMenuTest, EveryOtherKeyReturnsAtOnce) {
    // The functionKey() entries for 1 and 2 have flags set; they must not be taken for plain F1
    // and F2.
    const KeyWord keys[] = {KEY_F10, functionKey(1, true), functionKey(2, false, false, true), functionKey(1, false, true),
                            KEY_ESC, KEY_ENTER, keyWordForChar('s'), KEY_F3, 0x3B01};
    const StateSnapshot before = StateSnapshot::of(state());
    for (const KeyWord key : keys) {
        // A new console for each key, because the six keys left unread would otherwise be the
        // first input of the next round.
        ScriptedConsole keyConsole;
        keyConsole.key(key).type("X.DAT\r");
        fileMenu(analyzerState().settings, analyzerState().capture);
        // "X.DAT" and Enter are six keys. All six remain only if the menu took the one key and
        // never opened the prompt.
        EXPECT_EQ(keyConsole.keysLeft(), 6u) << std::hex << key;
        EXPECT_EQ(row(9), "") << std::hex << key;
    }
    EXPECT_FALSE(dir.exists("X.DAT"));
    EXPECT_EQ(StateSnapshot::of(state()), before);
}

TEST_F(FileMenuTest, SaveAfterStartUpStoresTheTestPattern) {
    save("START.DAT");
    EXPECT_EQ(row(9), TABS + "enter file name : START.DAT");
    EXPECT_EQ(console.keysLeft(), 0u);
    // The image is built by hand rather than with the encoder, so an error in the encoder can't
    // hide. Four bytes here, six words and 496 zeros make a 512-byte header; 8192 words follow,
    // for 16,896 bytes in all.
    std::string expected = "\x13\x61\x43\x3C";
    for (std::uint16_t word : std::initializer_list<std::uint16_t>{7, 0x00FF, 0x00FF, 1, 1, 8191}) expected += uint16Bytes(word);
    expected += std::string(496, '\0');
    // Each value is held for two samples and the count wraps after 31: samples 62 and 63 are 31,
    // and sample 64 is 0 again.
    for (int i = 0; i < 8192; ++i) expected += uint16Bytes(static_cast<std::uint16_t>((i / 2) & 0x1F));
    EXPECT_EQ(dir.read("START.DAT"), expected);
}

TEST_F(FileMenuTest, LoadReplacesTheCaptureAndSettingsAndTheirPeriod) {
    dir.write("IN.DAT", testing::DataFileFixture().bytes);
    // Neither this divisor nor the port address comes from a data file. Both get values of their
    // own here, so that a load that overwrote them would show.
    state().timerDivisor = 100;
    state().portAddress = 0x279;
    load("IN.DAT");
    EXPECT_EQ(console.keysLeft(), 0u);
    const AnalyzerState& s = state();
    EXPECT_EQ(s.settings.clockSelect, 5);
    EXPECT_EQ(s.settings.triggerPattern, 0x00A5);
    EXPECT_EQ(s.settings.triggerDontCare, 0x000F);
    EXPECT_EQ(s.settings.triggerHoldClocks, 1);
    EXPECT_EQ(s.capture.firstIndex, 17);
    EXPECT_EQ(s.capture.lastIndex, 8190);
    // The loaded rate belongs to divisor 200 while timerDivisor stays at 100: the rate describes
    // the loaded capture, not the current timer setting.
    EXPECT_EQ(s.settings.clockRate, clockRateForDivisor(200));
    for (std::size_t i = 0; i < 8192; ++i) ASSERT_EQ(s.capture.sample(static_cast<SampleIndex>(i)), testing::fixtureSample(i)) << i;
    EXPECT_NEAR(s.capture.timeBase.timerPeriod(), 670.85956, 0.0001);
    EXPECT_EQ(s.timerDivisor, 100);
    EXPECT_EQ(s.portAddress, 0x279);
}

TEST_F(FileMenuTest, LoadThenSaveGivesTheSameFileWithReservedZeros) {
    const testing::DataFileFixture fixture;
    dir.write("IN.DAT", fixture.bytes);
    load("IN.DAT");
    save("OUT.DAT");
    // Compared with saved() and not with the input bytes, because the reserved area is written as
    // zeros whatever the input held there.
    EXPECT_EQ(dir.read("OUT.DAT"), fixture.saved());
    // A second round trip must change nothing more: once the reserved area is zeroed, the file is
    // stable.
    load("OUT.DAT");
    save("AGAIN.DAT");
    EXPECT_EQ(dir.read("AGAIN.DAT"), dir.read("OUT.DAT"));
}

TEST_F(FileMenuTest, LongerFileLoadsItsFirst16896Bytes) {
    const testing::DataFileFixture fixture;
    // The 4096 extra bytes have a value of their own, so any that leaked into the capture would
    // change the saved file.
    dir.write("LONG.DAT", fixture.bytes + std::string(4096, '\x33'));
    load("LONG.DAT");
    save("OUT.DAT");
    EXPECT_EQ(dir.read("OUT.DAT"), fixture.saved());
}

TEST_F(FileMenuTest, SaveReplacesAnExistingFileWithoutAsking) {
    dir.write("OLD.DAT", "old contents");
    save("OLD.DAT");
    // A question before overwriting would need a key beyond those save() queues, and would end in
    // ConsoleClosed.
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(dir.read("OLD.DAT").size(), DATA_FILE_SIZE);
}

TEST_F(FileMenuTest, RefusedFilesLeaveTheStateAsItWas) {
    // Alters one field of a valid file, so that each case can be refused for that field only. The
    // words used below are the clock code at offset 4, the first index at 12 and the last index at
    // 14.
    const auto withWord = [](std::size_t offset, std::uint16_t value) {
        return testing::DataFileFixture().setWord(offset, value).bytes;
    };
    const auto withRate = [](std::uint32_t bits) { return testing::DataFileFixture().setLong(0, bits).bytes; };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The cases sit just outside the limits where there is one: 16,895 bytes is one short of a
    // whole file, 8192 is one past the last sample, and 0xFFFF reads as -1 because indexes are
    // signed.
    const Case cases[] = {
        {"empty", "", "FILE TOO SHORT - PRESS ANY KEY"},
        {"4 bytes", testing::DataFileFixture().bytes.substr(0, 4), "FILE TOO SHORT - PRESS ANY KEY"},
        {"16895 bytes", testing::DataFileFixture().bytes.substr(0, 16895), "FILE TOO SHORT - PRESS ANY KEY"},
        {"clock code 9", withWord(4, 9), "BAD CLOCK CODE IN FILE - PRESS ANY KEY"},
        {"clock code 0", withWord(4, 0), "BAD CLOCK CODE IN FILE - PRESS ANY KEY"},
        {"first index -1", withWord(12, 0xFFFF), "BAD SAMPLE INDEX IN FILE - PRESS ANY KEY"},
        {"last index 8192", withWord(14, 8192), "BAD SAMPLE INDEX IN FILE - PRESS ANY KEY"},
        {"rate NaN", withRate(0x7FC00000u), "BAD CLOCK RATE IN FILE - PRESS ANY KEY"},
        {"rate 0", withRate(0), "BAD CLOCK RATE IN FILE - PRESS ANY KEY"},
        {"rate -1", withRate(0xBF800000u), "BAD CLOCK RATE IN FILE - PRESS ANY KEY"},
    };
    // Taken once for all cases, so damage done by one refused file also fails every case after it.
    const StateSnapshot before = StateSnapshot::of(state());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("BAD.DAT", c.bytes);
        console.key(KEY_F2).type("BAD.DAT\r").key(keyWordForChar('q'));
        fileMenu(analyzerState().settings, analyzerState().capture);
        expectFailureShown(c.message);
        EXPECT_EQ(StateSnapshot::of(state()), before);
    }
}

TEST_F(FileMenuTest, NamesThatCannotBeOpenedForLoading) {
    // On Linux a directory can be opened for reading and fails only when it is read. The menu must
    // still report that it can't be opened, not that the file is too short.
    fs::create_directory(dir.path() / "FOLDER");
    const StateSnapshot before = StateSnapshot::of(state());
    for (const char* name : {"MISSING.DAT", "FOLDER", "nowhere/X.DAT"}) {
        SCOPED_TRACE(name);
        console.key(KEY_F2).type(std::string(name) + "\r").key(KEY_ENTER);
        fileMenu(analyzerState().settings, analyzerState().capture);
        expectFailureShown("CAN NOT OPEN FILE - PRESS ANY KEY");
        EXPECT_EQ(StateSnapshot::of(state()), before);
    }
}

TEST_F(FileMenuTest, BlankLinesDoNotEndThePrompt) {
    // Three blank lines: empty, spaces, and a tab. The prompt must go on asking after each, so the
    // script runs dry and the console throws.
    console.key(KEY_F1).type("\r   \r\t\r");
    EXPECT_THROW(fileMenu(analyzerState().settings, analyzerState().capture), ConsoleClosed);
    EXPECT_TRUE(fs::is_empty(dir.path() / ".") || !dir.exists("\r"));
    // The same prompt accepts a name after blank lines, and the spaces around it are not part of
    // the file name.
    console.key(KEY_F1).type("\r  \r  NAMED.DAT  \r");
    fileMenu(analyzerState().settings, analyzerState().capture);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(dir.read("NAMED.DAT").size(), DATA_FILE_SIZE);
}

TEST_F(FileMenuTest, APastedLineOfTwoNamesSavesTheFirstAndTheNextSaveAsksAgain) {
    // Only the first word is the name, and the rest of the line must be dropped. If "B.DAT" were
    // kept, it would answer the next prompt, and the keys for C.DAT would be left over.
    save("A.DAT B.DAT");
    EXPECT_EQ(dir.read("A.DAT").size(), DATA_FILE_SIZE);
    save("C.DAT");
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(dir.read("C.DAT").size(), DATA_FILE_SIZE);
    EXPECT_FALSE(dir.exists("B.DAT"));
}

TEST_F(FileMenuTest, EscLeavesThePromptWithoutSavingOrLoading) {
    const StateSnapshot before = StateSnapshot::of(state());
    for (const KeyWord menuKey : {KEY_F1, KEY_F2}) {
        // Esc comes after a complete name but before Enter, so a prompt that used what was typed
        // so far would create or look for ESC.DAT.
        console.key(menuKey).type("ESC.DAT").key(KEY_ESC);
        EXPECT_NO_THROW(fileMenu(analyzerState().settings, analyzerState().capture));
        EXPECT_EQ(console.keysLeft(), 0u);
    }
    EXPECT_FALSE(dir.exists("ESC.DAT"));
    EXPECT_EQ(StateSnapshot::of(state()), before);
}

TEST_F(FileMenuTest, NameIsUsedAsTyped) {
    fs::create_directory(dir.path() / "sub");
    save("sub/lower.dat");
    EXPECT_EQ(dir.read("sub/lower.dat").size(), DATA_FILE_SIZE);
    EXPECT_FALSE(dir.exists("LOWER.DAT"));
    // An absolute path is taken as it is, not joined to the working directory.
    save(dir.path().string() + "/abs.dat");
    EXPECT_EQ(dir.read("abs.dat").size(), DATA_FILE_SIZE);
}

// A failed save must leave the file it was to replace untouched, and no
// temporary beside it.
void expectOnlyTheOldFile(const fs::path& folder, const std::string& name, const std::string& contents) {
    // The count catches a vanished file, which the name check in the loop can't, as it would have
    // nothing to look at.
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), name);
    }
    EXPECT_EQ(entries, 1u);
    std::FILE* f = std::fopen((folder / name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than expected, so that a longer file is noticed: for "old" up to four bytes
    // are read, and a fourth makes the comparison fail.
    std::string read(contents.size() + 1, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    EXPECT_EQ(read, contents);
}

TEST_F(FileMenuTest, SavingOverADirectoryKeepsIt) {
    fs::create_directory(dir.path() / "FOLDER");
    // With a file inside, the test can show that the folder was not emptied or put back as a new
    // one.
    dir.write("FOLDER/KEEP", "kept");
    console.key(KEY_F1).type("FOLDER\r").key(KEY_ENTER);
    fileMenu(analyzerState().settings, analyzerState().capture);
    expectFailureShown("CAN NOT OPEN FILE - PRESS ANY KEY");
    EXPECT_TRUE(fs::is_directory(dir.path() / "FOLDER"));
    expectOnlyTheOldFile(dir.path() / "FOLDER", "KEEP", "kept");
}

TEST_F(FileMenuTest, WriteProtectedFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file; write protection cannot be shown";
    fs::create_directory(dir.path() / "d");
    dir.write("d/OLD.DAT", "old");
    // The folder stays writable, and renaming a new file over an old one needs only the folder's
    // permission. The save must therefore respect the file's own protection, which a rename would
    // pass by.
    fs::permissions(dir.path() / "d/OLD.DAT", fs::perms::owner_read);
    console.key(KEY_F1).type("d/OLD.DAT\r").key(KEY_ENTER);
    fileMenu(analyzerState().settings, analyzerState().capture);
    expectFailureShown("CAN NOT OPEN FILE - PRESS ANY KEY");
    expectOnlyTheOldFile(dir.path() / "d", "OLD.DAT", "old");
}

// Runs body in a child process with a tmpfs of its own at folder, so that a
// read-only or full filesystem can be made without touching the machine's
// mounts. Returns the child's report: empty on success, "skip: ..." when no
// tmpfs could be had.
std::string inPrivateTmpfs(const fs::path& folder, const char* options, const std::function<std::string()>& body) {
    return testing::inChildProcess(
        [&]() -> std::string {
            // Mounting needs privileges that many machines don't give, so a refusal is reported as
            // a skip and not as a failure.
            if (mount("zap-test", folder.c_str(), "tmpfs", 0, options) != 0)
                return "skip: cannot mount tmpfs (" + std::string(std::strerror(errno)) + ")";
            return body();
        },
        true);
}

// The child's checks, reported as text because gtest's failures do not
// cross the fork.
std::string saveFailsKeepingOldFile(const fs::path& folder, const std::string& oldContents, const char* message,
                                    bool makeReadOnly) {
    const fs::path target = folder / "OLD.DAT";
    {
        // Closed at the end of this block, before the remount below: Linux refuses to make a
        // filesystem read-only while a file on it is open for writing.
        std::FILE* f = std::fopen(target.c_str(), "wb");
        if (f == nullptr) return "cannot write the old file";
        std::fwrite(oldContents.data(), 1, oldContents.size(), f);
        std::fclose(f);
    }
    if (makeReadOnly && mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "") != 0)
        return std::string("skip: cannot remount read-only (") + std::strerror(errno) + ")";
    // Holds one key beyond the name, to answer the failure message. A save that asked for more
    // would throw, which is caught and turned into text for the parent.
    ScriptedConsole console;
    console.key(KEY_F1).type(target.string() + "\r").key(KEY_ENTER);
    try {
        fileMenu(analyzerState().settings, analyzerState().capture);
    } catch (const ConsoleClosed&) {
        return "the save waited for more keys than one";
    }
    std::string screen;
    // The rows are joined so that the report can show the whole screen when the message is
    // missing.
    for (int r = 1; r <= 25; ++r) screen += textScreen().rowText(r) + "\n";
    if (screen.find(message) == std::string::npos) return "no \"" + std::string(message) + "\" on the screen:\n" + screen;
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
        // Anything but the old file is a temporary that the failed save did not remove.
        if (entry.path() != target) return "left behind " + entry.path().string();
    }
    if (entries != 1) return "the old file is gone";
    std::FILE* f = std::fopen(target.c_str(), "rb");
    if (f == nullptr) return "cannot read the old file back";
    std::string read(oldContents.size() + 1, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    return read == oldContents ? "" : "the old file was changed";
}

void expectReport(const std::string& report) {
    // Looks for "skip:" at the start only. GTEST_SKIP returns from this function and not from the
    // test that called it, so the call must be the test's last step.
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

TEST_F(FileMenuTest, SaveIntoAReadOnlyDirectoryKeepsTheOldFile) {
    const std::string oldContents = testing::DataFileFixture().bytes;
    const fs::path folder = dir.path() / "ro";
    fs::create_directory(folder);
    if (geteuid() != 0) {
        // Without root, permissions alone make the folder read-only.
        dir.write("ro/OLD.DAT", oldContents);
        // Read and search without write: the old file can still be reached, but no new one can be
        // created beside it.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        console.key(KEY_F1).type("ro/OLD.DAT\r").key(KEY_ENTER);
        fileMenu(analyzerState().settings, analyzerState().capture);
        // Given back before the checks, so that the folder can be deleted even when one of them
        // fails.
        fs::permissions(folder, fs::perms::owner_all);
        expectFailureShown("CAN NOT OPEN FILE - PRESS ANY KEY");
        expectOnlyTheOldFile(folder, "OLD.DAT", oldContents);
        return;
    }
    // Root writes through permissions; a read-only filesystem stops it.
    expectReport(inPrivateTmpfs(folder, "size=1m", [&] {
        return saveFailsKeepingOldFile(folder, oldContents, "CAN NOT OPEN FILE - PRESS ANY KEY", true);
    }));
}

TEST_F(FileMenuTest, SaveOnAFullFilesystemKeepsTheOldFile) {
    // Six pages: the old file takes five, the new one cannot be written whole.
    const std::string oldContents = testing::DataFileFixture().bytes;
    const fs::path folder = dir.path() / "full";
    fs::create_directory(folder);
    // With 4096-byte pages, four hold 16,384 bytes, 512 too few for a data file, so it needs five
    // and one of the six is left. The new file can thus be opened but not completed, which is why
    // the message is about writing and not opening.
    expectReport(inPrivateTmpfs(folder, "size=24k", [&] {
        return saveFailsKeepingOldFile(folder, oldContents, "CAN NOT WRITE FILE - PRESS ANY KEY", false);
    }));
}

TEST_F(FileMenuTest, ACaptureTooDeepForADataFileIsSavedOnlyAsASessionAndLoadsBack) {
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no session files";
    // Far more than the 8192 samples a data file holds. The pattern changes every two or three
    // samples (sample 16 gives 112 >> 4 = 7), so shifted or lost samples would show.
    const Capture deep = testing::rateCapture(1'000'000, 8, 24'000'000, std::nullopt,
                                              [](SampleIndex i) { return static_cast<std::uint16_t>((i * 7) >> 4 & 0xFF); });
    state().capture = deep;
    const CaptureSettings settings = state().settings;
    console.key(KEY_F1).type("DEEP.DAT\r").key(keyWordForChar('q'));
    fileMenu(analyzerState().settings, analyzerState().capture);
    expectFailureShown("CAPTURE TOO LARGE FOR A DATA FILE - SAVE IT AS NAME.sr - PRESS ANY KEY");
    EXPECT_FALSE(fs::exists(dir.path() / "DEEP.DAT")) << "nothing is cut to fit";

    save("DEEP.sr");
    EXPECT_EQ(console.keysLeft(), 0u);
    ASSERT_TRUE(fs::exists(dir.path() / "DEEP.sr"));
    // Emptied first, so that the comparisons below can only succeed with what the session file
    // brought back.
    state().capture = Capture();
    load("DEEP.sr");
    EXPECT_EQ(console.keysLeft(), 0u);
    // The notice stands in the row under the prompt. Only its ten characters are compared, as more
    // may follow them.
    EXPECT_EQ(row(10).substr(0, 10), "LOADING...");
    const Capture& loaded = state().capture;
    EXPECT_EQ(loaded.sampleCount(), deep.sampleCount());
    EXPECT_TRUE(loaded.samples() == deep.samples());
    EXPECT_EQ(loaded.timeBase.rateHz(), 24'000'000u);
    EXPECT_EQ(loaded.channelNames, deep.channelNames);
    EXPECT_EQ(state().settings, settings) << "a session file carries no settings";
}

TEST_F(FileMenuTest, AnotherToolsFileLoadsAndABadOneSaysWhyInOneLine) {
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no input modules";
    dir.write("PULSE.vcd",
              "$timescale 1 us $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n$enddefinitions $end\n"
              "#0\n0!\n#3\n1!\n#5\n0!\n#9\n1!\n");
    load("PULSE.vcd");
    EXPECT_EQ(console.keysLeft(), 0u);
    const Capture& loaded = state().capture;
    ASSERT_EQ(loaded.channelCount, 1);
    EXPECT_EQ(loaded.channelNames, std::vector<std::string>{"clk"});
    EXPECT_EQ(loaded.timeBase.rateHz(), 1'000'000u);
    ASSERT_GE(loaded.sampleCount(), 9);
    // The 1 us timescale gives one sample per time unit. The signal rises at 3 and falls at 5, so
    // samples 3 and 4 are 1. The rise at 9 lies past the range checked.
    for (SampleIndex i = 0; i < 9; ++i) EXPECT_EQ(loaded.sample(i), (i >= 3 && i < 5) ? 1 : 0) << i;

    // Taken after the good load, so the refused file must leave that capture in place.
    const StateSnapshot before = StateSnapshot::of(state());
    // Starts with the signature of a zip archive, the container of session files, but has no valid
    // archive behind it.
    dir.write("CUT.sr", "PK\x03\x04 not a whole archive");
    console.key(KEY_F2).type("CUT.sr\r").key(keyWordForChar('q'));
    fileMenu(analyzerState().settings, analyzerState().capture);
    EXPECT_EQ(console.keysLeft(), 0u);
    bool said = false;
    // Only the fixed beginning is compared, because the reason after it depends on what went
    // wrong.
    for (int r = 1; r <= 25; ++r) said = said || row(r).rfind("CAN NOT LOAD FILE: ", 0) == 0;
    EXPECT_TRUE(said);
    EXPECT_EQ(StateSnapshot::of(state()), before);
}

}  // namespace
}  // namespace zap

// What the file menu does with each kind of name: a load reads regular files
// only and never blocks; a save writes regular files only (through links,
// dangling ones too) and leaves anything else as it was.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "app/start_up.h"
#include "files/data_file_codec.h"
#include "files/data_file_fixture.h"
#include "files/file_menu.h"
#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "support/child_process.h"
#include "support/file_nodes.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;
using testing::Node;

constexpr const char* CANNOT_OPEN = "CAN NOT OPEN FILE - PRESS ANY KEY";
constexpr const char* CANNOT_WRITE = "CAN NOT WRITE FILE - PRESS ANY KEY";

// Rows are counted from 1, and each ends in a newline so that a message is searched for within
// single rows.
std::string screenText() {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += textScreen().rowText(r) + "\n";
    return text;
}

// Runs the file menu with these keys in a child (an alarm ends one that
// blocks); what went wrong, empty when nothing did. With a message the
// screen must show it and the key after it must have been read.
std::string runFileMenu(KeyWord choice, const std::string& name, const char* message,
                        const std::function<std::string()>& check) {
    // The menu changes the state of the child process only, so check must run in there as well;
    // the parent gets nothing but the report text.
    return testing::inChildProcess([&]() -> std::string {
        ::alarm(5);
        // Load tests rely on this reset: a lastIndex of 0 afterwards means that nothing was
        // loaded.
        resetAnalyzerStateForTests();
        ScriptedConsole console;
        console.key(choice).type(name + "\r");
        // The extra key is scripted only where a message is expected. An unexpected message then
        // finds no key, and the run ends in ConsoleClosed with the screen in the report.
        if (message != nullptr) console.key(KEY_ENTER);
        try {
            fileMenu(analyzerState().settings, analyzerState().capture);
        } catch (const ConsoleClosed&) {
            return "waited for more keys:\n" + screenText();
        }
        std::string report;
        // A key left over means that the menu returned without waiting at its message.
        if (console.keysLeft() != 0) report += "the key after the message was not read\n";
        const std::string screen = screenText();
        if (message != nullptr && screen.find(message) == std::string::npos)
            report += "no \"" + std::string(message) + "\":\n" + screen;
        // Both messages end in these words, so either one is found.
        if (message == nullptr && screen.find("PRESS ANY KEY") != std::string::npos) report += "a message:\n" + screen;
        return report + check();
    });
}

struct LoadCase {
    const char* name;
    Node node;
    const char* message;  // nullptr: loaded
};

const LoadCase LOAD_CASES[] = {
    {"RegularFile", Node::Regular, nullptr},
    {"LinkToARegularFile", Node::LinkToRegular, nullptr},
    {"FifoWithoutWriter", Node::Fifo, CANNOT_OPEN},
    {"LinkToAFifo", Node::LinkToFifo, CANNOT_OPEN},
    {"CharacterDevice", Node::NullDevice, CANNOT_OPEN},
    {"Socket", Node::Socket, CANNOT_OPEN},
    {"Directory", Node::Directory, CANNOT_OPEN},
    {"DanglingLink", Node::DanglingLink, CANNOT_OPEN},
};

class LoadKindsTest : public ::testing::TestWithParam<LoadCase> {
protected:
    testing::TempDir dir;
};

// The name is typed without a folder, so the working directory has to be the temporary folder.
TEST_P(LoadKindsTest, LoadsRegularFilesOnlyAndNeverWaits) {
    const LoadCase& c = GetParam();
    ASSERT_TRUE(testing::makeNode(c.node, dir.path(), "CAP.DAT"));
    const std::string fixture = testing::DataFileFixture().bytes;
    // Only the two kinds that should load get a capture. For the link it goes into the target, so
    // the load has to follow the link to find it.
    if (c.node == Node::Regular) dir.write("CAP.DAT", fixture);
    if (c.node == Node::LinkToRegular) dir.write(testing::LINK_TARGET, fixture);
    const std::string report = runFileMenu(KEY_F2, "CAP.DAT", c.message, [&]() -> std::string {
        // 17 and 8190 are the fixture's indexes, which differ from the state after a reset.
        const bool loaded = analyzerState().capture.firstIndex == 17 && analyzerState().capture.lastIndex == 8190;
        if (c.message == nullptr && !loaded) return "not loaded\n";
        if (c.message != nullptr && analyzerState().capture.lastIndex != 0) return "the capture changed\n";
        return "";
    });
    EXPECT_EQ(report, "");
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Nodes, LoadKindsTest, ::testing::ValuesIn(LOAD_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(LoadKindsTest, AFifoHoldingACaptureIsNotLoadedNorDrained) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::makeNode(Node::Fifo, dir.path(), "CAP.DAT"));
    // Opening for both reading and writing succeeds without a second process at the other end, and
    // the open descriptor keeps the bytes in the FIFO while the menu runs. O_NONBLOCK turns a full
    // or empty FIFO into an error instead of a wait.
    const int fd = ::open("CAP.DAT", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string fixture = testing::DataFileFixture().bytes;
    ASSERT_EQ(::write(fd, fixture.data(), fixture.size()), static_cast<ssize_t>(fixture.size()));
    const std::string report = runFileMenu(KEY_F2, "CAP.DAT", CANNOT_OPEN, [] {
        return analyzerState().capture.lastIndex != 0 ? "loaded from a FIFO\n" : "";
    });
    EXPECT_EQ(report, "");
    char byte;
    // On an emptied FIFO this read would return -1 rather than 0, because fd itself still counts
    // as a writer.
    EXPECT_EQ(::read(fd, &byte, 1), 1) << "the FIFO was drained";
    ::close(fd);
}

TEST(LoadKindsTest, ATerminalIsNotReadAndKeepsWhatWasTyped) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminals on this machine";
    const std::string slave = ::ptsname(master);
    // This end stays open during the load, so the test can look afterwards at the input of the
    // same terminal.
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // What is written to the master arrives as keyboard input on the other side. The newline
    // completes the line, which a terminal in line mode needs before a read returns it.
    ASSERT_EQ(::write(master, "typed\n", 6), 6);
    const std::string report = runFileMenu(KEY_F2, slave, CANNOT_OPEN, [] { return std::string(); });
    EXPECT_EQ(report, "");
    pollfd ready{held, POLLIN, 0};
    // The wait is limited to a second because the read below would block for good if the load had
    // taken the input.
    ASSERT_EQ(::poll(&ready, 1, 1000), 1);
    char typed[16] = {};
    EXPECT_EQ(::read(held, typed, sizeof typed), 6) << "the load took what was typed on the terminal";
    ::close(held);
    ::close(master);
}

struct SaveCase {
    const char* name;
    Node node;
    const char* message;  // nullptr: saved
};

// A missing name and a dangling link both end in a new file. A directory and a link loop give the
// message about opening, the other refused kinds the one about writing.
const SaveCase SAVE_CASES[] = {
    {"Missing", Node::Missing, nullptr},
    {"RegularFile", Node::Regular, nullptr},
    {"LinkToARegularFile", Node::LinkToRegular, nullptr},
    {"DanglingLink", Node::DanglingLink, nullptr},
    {"Fifo", Node::Fifo, CANNOT_WRITE},
    {"LinkToAFifo", Node::LinkToFifo, CANNOT_WRITE},
    {"CharacterDevice", Node::NullDevice, CANNOT_WRITE},
    {"Socket", Node::Socket, CANNOT_WRITE},
    {"Directory", Node::Directory, CANNOT_OPEN},
    {"LinkLoop", Node::LinkLoop, CANNOT_OPEN},
};

class SaveKindsTest : public ::testing::TestWithParam<SaveCase> {
protected:
    testing::TempDir dir;
};

TEST_P(SaveKindsTest, SavesRegularFilesOnlyAndLeavesTheRestAsTheyWere) {
    const SaveCase& c = GetParam();
    // A folder of its own holds just the node and its link target, so the listing at the end shows
    // whatever else a save leaves there.
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    ASSERT_TRUE(testing::makeNode(c.node, folder, "CAP.DAT"));
    // Name and target are described before the save, so a refused save can be checked for changes
    // to either.
    const std::string nameBefore = testing::describeNode(folder / "CAP.DAT");
    const std::string targetBefore = testing::describeNode(folder / testing::LINK_TARGET);
    // Only links that a save may write through count here; for them the data must turn up in the
    // target.
    const bool link = c.node == Node::LinkToRegular || c.node == Node::DanglingLink;
    const std::string report = runFileMenu(KEY_F1, (folder / "CAP.DAT").string(), c.message, [] { return std::string(); });
    EXPECT_EQ(report, "");
    const std::string nameAfter = testing::describeNode(folder / "CAP.DAT");
    const std::string targetAfter = testing::describeNode(folder / testing::LINK_TARGET);
    if (c.message != nullptr) {
        EXPECT_EQ(nameAfter, nameBefore);
        EXPECT_EQ(targetAfter, targetBefore);
    } else {
        const std::string written = link ? targetAfter : nameAfter;
        EXPECT_EQ(written.rfind("file: ", 0), 0u) << written;
        // The description is the six characters "file: " followed by the contents, so a full save
        // gives 6 + 16896 = 16902.
        EXPECT_EQ(written.size(), 6 + DATA_FILE_SIZE);
        if (link) {
            // A save that renamed a new file over the name would leave the right data but destroy
            // the link.
            EXPECT_EQ(nameAfter, nameBefore) << "the link was replaced";
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A temporary file that outlives the save, whether it succeeded or was refused, fails
        // here.
        EXPECT_TRUE(name == "CAP.DAT" || name == testing::LINK_TARGET) << "left behind " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Nodes, SaveKindsTest, ::testing::ValuesIn(SAVE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FileNamesTest, NamesBeyondAsciiAreSavedAndLoadedAsTyped) {
    testing::TempDir dir;
    // The first three names are valid UTF-8. The last has a lone byte 0xE9, which is not, so a
    // menu that converted or checked the encoding would miss the file.
    for (const std::string name : {"caf\xc3\xa9.DAT", "\xd0\x96\xd1\x83\xd0\xba.DAT", "\xe6\x97\xa5\xe6\x9c\xac.DAT",
                                   "latin1-\xe9.DAT"}) {
        SCOPED_TRACE(name);
        dir.write(name, testing::DataFileFixture().bytes);
        const std::string loaded = runFileMenu(KEY_F2, name, nullptr, [] {
            return analyzerState().capture.lastIndex == 8190 ? "" : "not loaded\n";
        });
        EXPECT_EQ(loaded, "");
        // The loaded file goes first, so the size check below can only be met by a file that the
        // save created.
        fs::remove(dir.path() / name);
        EXPECT_EQ(runFileMenu(KEY_F1, name, nullptr, [] { return std::string(); }), "");
        EXPECT_EQ(testing::readNode(dir.path() / name).size(), DATA_FILE_SIZE);
        // Exactly one entry shows that the save made no second file under a changed spelling. It
        // also depends on the removal at the end of each round.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        fs::remove(dir.path() / name);
    }
}

}  // namespace
}  // namespace zap

/*
 * Checks that readRegularFile returns the bytes of regular files, also through links, and refuses
 * other nodes with a fitting error instead of waiting on them. A table covers the sorts of node,
 * and separate tests cover a FIFO with data waiting, the byte limit, the flags of the opened
 * descriptor and a terminal. Reads that could block run in a child process with an alarm.
 */
#include "platform/fs/regular_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/fs/file_kind.h"
#include "support/file_nodes.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

using testing::Node;

struct ReadCase {
    const char* name;
    Node node;
    // Holds either an errno value or NOT_A_REGULAR_FILE.
    int error;  // 0: read whole
};

// The socket differs from the FIFO and the device because opening a socket by name already fails
// with ENXIO, before its kind can be looked at.
const ReadCase READ_CASES[] = {
    {"RegularFile", Node::Regular, 0},
    {"LinkToARegularFile", Node::LinkToRegular, 0},
    {"Missing", Node::Missing, ENOENT},
    {"DanglingLink", Node::DanglingLink, ENOENT},
    {"LinkLoop", Node::LinkLoop, ELOOP},
    {"Directory", Node::Directory, EISDIR},
    {"FifoWithoutWriter", Node::Fifo, NOT_A_REGULAR_FILE},
    {"LinkToAFifo", Node::LinkToFifo, NOT_A_REGULAR_FILE},
    {"CharacterDevice", Node::NullDevice, NOT_A_REGULAR_FILE},
    {"Socket", Node::Socket, ENXIO},
};

class RegularFileReaderTest : public ::testing::TestWithParam<ReadCase> {
protected:
    testing::TempDir dir;
};

// In a child with an alarm: a read that blocks ends the child, not the run.
TEST_P(RegularFileReaderTest, ReadsRegularFilesAndRefusesTheRestAtOnce) {
    const ReadCase& c = GetParam();
    ASSERT_TRUE(testing::makeNode(c.node, dir.path(), "input")) << "cannot make the node";
    const std::string report = testing::inChildProcess([&]() -> std::string {
        ::alarm(5);
        // The limit of 100 bytes is large enough for the old contents to come back whole.
        const RegularFileRead read = readRegularFile((dir.path() / "input").string(), 100);
        if (c.error == 0) {
            if (!read.ok) return std::string("refused: ") + fileErrorText(read.error);
            return read.bytes == testing::OLD_CONTENTS ? "" : "read " + read.bytes;
        }
        if (read.ok) return "read a " + std::string(c.name) + ": '" + read.bytes + "'";
        if (read.error != c.error) return std::string("refused with ") + fileErrorText(read.error);
        return "";
    });
    EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Nodes, RegularFileReaderTest, ::testing::ValuesIn(READ_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RegularFileReaderTest, AFifoWithAWriterIsRefusedUnread) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::makeNode(Node::Fifo, dir.path(), "input"));
    // Held open for both ends, so the FIFO has a writer and bytes waiting.
    const int fd = ::open((dir.path() / "input").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    const RegularFileRead read = readRegularFile((dir.path() / "input").string(), 100);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, NOT_A_REGULAR_FILE);
    char left[4];
    // The buffer is one byte larger than what was written, so getting exactly 3 shows that nothing
    // was taken or added.
    EXPECT_EQ(::read(fd, left, sizeof left), 3) << "the refusal took bytes from the FIFO";
    ::close(fd);
}

TEST(RegularFileReaderTest, ReadsAtMostTheBytesAskedForAndBlocksAgain) {
    testing::TempDir dir;
    dir.write("input", "0123456789");
    // A limit below the size cuts the contents, a limit equal to it gives all of them, and 0 gives
    // an empty result.
    EXPECT_EQ(readRegularFile("input", 4).bytes, "0123");
    EXPECT_EQ(readRegularFile("input", 10).bytes, "0123456789");
    EXPECT_EQ(readRegularFile("input", 0).bytes, "");
    const int fd = openRegularFileForReading("input");
    ASSERT_GE(fd, 0);
    // The descriptor handed out must block like an ordinary one, and it must close on exec so that
    // started programs do not inherit it.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
}

TEST(RegularFileReaderTest, ATerminalIsNeverReadNorTakenAsControllingTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Machines without usable pseudo-terminals skip the test rather than fail it.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminals on this machine";
    const std::string slave = ::ptsname(master);
    // What is written to the master is input for the slave, so a whole line is waiting should the
    // terminal be read by mistake.
    ASSERT_EQ(::write(master, "typed\n", 6), 6);
    const std::string report = testing::inChildProcess([&]() -> std::string {
        ::alarm(5);
        // A new session has no controlling terminal: an open without
        // O_NOCTTY would make this one it.
        if (::setsid() < 0) return "setsid failed";
        const RegularFileRead read = readRegularFile(slave, 100);
        if (read.ok) return "read the terminal: " + read.bytes;
        if (read.error != NOT_A_REGULAR_FILE) return std::string("refused with ") + fileErrorText(read.error);
        // /dev/tty opens only for a process that has a controlling terminal, so a failed open
        // proves that the read did not acquire one.
        const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY);
        if (tty >= 0) return "became the controlling terminal";
        return "";
    });
    EXPECT_EQ(report, "");
    ::close(master);
}

}  // namespace
}  // namespace zap

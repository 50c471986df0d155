// zapla-export against each kind of input and output name, outputs that are
// the input or each other, and the file-size limit.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "files/data_file_fixture.h"
#include "support/file_nodes.h"
#include "support/temp_dir.h"
#include "support/binary_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;
using testing::Node;

const std::string EXPORT_TOOL = zap::testing::binaryDir() + "/zapla-export";

struct RunResult {
    int status = -1;  // exit status, 128 + signal when killed, 124 when it hung
    std::string out;
    std::string err;
};

// Runs the tool through the shell (for redirections and ulimit) with a time
// limit, in the current directory.
RunResult runTool(const std::string& arguments, const std::string& before = "") {
    // exec lets timeout take the shell's place, so its exit status is the one reported; what is in
    // before runs in the same shell, so a ulimit there binds the tool. The command is put in
    // single quotes below and cannot contain one.
    const std::string command = before + "exec timeout -s KILL 10 " + EXPORT_TOOL + " " + arguments +
                                " >stdout.txt 2>stderr.txt";
    const int raw = std::system(("sh -c '" + command + "'").c_str());
    RunResult result;
    // timeout exits with 137, 128 + SIGKILL, after killing a tool that ran for ten seconds; that
    // becomes 124.
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw) == 137 ? 124 : WEXITSTATUS(raw);
    result.out = testing::readNode("stdout.txt");
    result.err = testing::readNode("stderr.txt");
    // Removed once read, so that folder listings hold what the tool itself left.
    fs::remove("stdout.txt");
    fs::remove("stderr.txt");
    return result;
}

// The names in the folder but the tool's own redirections.
std::string folderListing() {
    std::string names;
    for (const auto& entry : fs::directory_iterator(".")) names += entry.path().filename().string() + " ";
    return names;
}

class ExportFileKindsTest : public ::testing::Test {
protected:
    ExportFileKindsTest() { dir.write("CAP.DAT", testing::DataFileFixture().bytes); }
    // What the CSV of CAP.DAT is, from a run onto a plain file.
    std::string expectedCsv() {
        const RunResult r = runTool("CAP.DAT --csv reference.csv");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string csv = dir.read("reference.csv");
        fs::remove(dir.path() / "reference.csv");
        return csv;
    }
    testing::TempDir dir;
};

struct InputCase {
    const char* name;
    Node node;
    const char* error;  // nullptr: exported
};

TEST_F(ExportFileKindsTest, ReadsOnlyARegularFileAndNeverWaits) {
    // The FIFOs and the device are refused for their type. For the directory, the socket and the
    // missing file the reason is the system's own: opening a socket fails with ENXIO.
    const InputCase cases[] = {
        {"regular file", Node::Regular, nullptr},
        {"link to a regular file", Node::LinkToRegular, nullptr},
        {"FIFO without writer", Node::Fifo, "zapla-export: in.dat: not a regular file\n"},
        {"link to a FIFO", Node::LinkToFifo, "zapla-export: in.dat: not a regular file\n"},
        {"character device", Node::NullDevice, "zapla-export: in.dat: not a regular file\n"},
        {"directory", Node::Directory, "zapla-export: in.dat: Is a directory\n"},
        {"socket", Node::Socket, "zapla-export: in.dat: No such device or address\n"},
        {"missing", Node::Missing, "zapla-export: in.dat: No such file or directory\n"},
    };
    // Made while CAP.DAT's folder is the current one: in the loop the bare names refer to that
    // round's own folder.
    const std::string csv = expectedCsv();
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        folder.write("capture", testing::DataFileFixture().bytes);
        ASSERT_TRUE(testing::makeNode(c.node, folder.path(), "in.dat"));
        // makeNode sets up the kind of node; the capture's bytes go in afterwards, for a link into
        // the file it points to.
        if (c.node == Node::Regular) folder.write("in.dat", testing::DataFileFixture().bytes);
        if (c.node == Node::LinkToRegular) folder.write(testing::LINK_TARGET, testing::DataFileFixture().bytes);
        const RunResult r = runTool("in.dat --csv out.csv");
        if (c.error == nullptr) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(folder.read("out.csv"), csv);
        } else {
            // A tool that waited for a writer on the FIFO would be killed and give 124 here, not
            // 1.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.error);
            EXPECT_FALSE(folder.exists("out.csv"));
        }
    }
}

TEST_F(ExportFileKindsTest, AFifoHoldingACaptureIsRefusedUnread) {
    ASSERT_TRUE(testing::makeNode(Node::Fifo, dir.path(), "in.dat"));
    // Opened for both ends, so that the FIFO has a writer and keeps its bytes while the tool looks
    // at it. O_NONBLOCK makes a write that does not fit, or a read from an empty FIFO, return
    // instead of wait.
    const int fd = ::open("in.dat", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string bytes = testing::DataFileFixture().bytes;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const RunResult r = runTool("in.dat --csv out.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zapla-export: in.dat: not a regular file\n");
    char byte;
    // If the tool had taken the bytes, this read would find the FIFO empty and return -1.
    EXPECT_EQ(::read(fd, &byte, 1), 1) << "the FIFO was drained";
    ::close(fd);
}

struct OutputCase {
    const char* name;
    Node node;
    const char* error;  // nullptr: written
};

TEST_F(ExportFileKindsTest, WritesStreamsAsTheyAreAndReplacesRegularFiles) {
    const OutputCase cases[] = {
        {"missing", Node::Missing, nullptr},
        {"regular file", Node::Regular, nullptr},
        {"link to a regular file", Node::LinkToRegular, nullptr},
        {"dangling link", Node::DanglingLink, nullptr},
        {"FIFO", Node::Fifo, nullptr},
        {"link to a FIFO", Node::LinkToFifo, nullptr},
        {"character device", Node::NullDevice, nullptr},
        {"full device", Node::FullDevice, "zapla-export: out.csv: cannot write: No space left on device\n"},
        {"directory", Node::Directory, "zapla-export: out.csv: cannot create: Is a directory\n"},
        {"socket", Node::Socket, "zapla-export: out.csv: cannot write: not a regular file\n"},
        {"link loop", Node::LinkLoop, "zapla-export: out.csv: cannot create: Too many levels of symbolic links\n"},
    };
    const std::string csv = expectedCsv();
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        folder.write("CAP.DAT", testing::DataFileFixture().bytes);
        ASSERT_TRUE(testing::makeNode(c.node, folder.path(), "out.csv"));
        // For a link to a FIFO the reader opens the FIFO itself, and the later check that it is
        // still a FIFO looks past the link.
        const fs::path stream = folder.path() / (c.node == Node::LinkToFifo ? testing::LINK_TARGET : "out.csv");
        const bool fifo = c.node == Node::Fifo || c.node == Node::LinkToFifo;
        const std::string nameBefore = testing::describeNode("out.csv");
        std::string received;
        std::thread reader;
        // Opening a FIFO to write waits for a reader, so the reader needs its own thread, started
        // before the tool. received may be read again after the join.
        if (fifo) reader = std::thread([&] { received = testing::readNode(stream); });
        const RunResult r = runTool("CAP.DAT --csv out.csv");
        if (reader.joinable()) reader.join();
        const std::string nameAfter = testing::describeNode("out.csv");
        const std::string targetAfter = testing::describeNode(testing::LINK_TARGET);
        if (c.error != nullptr) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.error);
            // A failed output leaves the name as it was, be it a device, a directory, a socket or
            // a looping link.
            EXPECT_EQ(nameAfter, nameBefore);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        if (fifo) {
            EXPECT_EQ(received, csv) << "the FIFO's reader";
            EXPECT_EQ(testing::describeNode(stream), "FIFO");
        } else if (c.node == Node::LinkToRegular || c.node == Node::DanglingLink) {
            // Written through the link: the link stays and its target holds the CSV, which for a
            // dangling link means that the target was created.
            EXPECT_EQ(nameAfter, nameBefore) << "the link was replaced";
            EXPECT_EQ(targetAfter, "file: " + csv);
        } else if (c.node == Node::NullDevice) {
            EXPECT_EQ(nameAfter, nameBefore);
        } else {
            EXPECT_EQ(nameAfter, "file: " + csv);
        }
        // A temporary is expected to carry a suffix after the output's name, as in out.csv.x, so
        // the search is for .csv. with the second dot.
        EXPECT_EQ(folderListing().find(".csv."), std::string::npos) << "a temporary left: " << folderListing();
    }
}

TEST_F(ExportFileKindsTest, StandardOutputByDashOrByItsName) {
    const std::string csv = expectedCsv();
    const RunResult dash = runTool("CAP.DAT --csv -");
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, csv);
    EXPECT_FALSE(dir.exists("-"));
    // Standard output a pipe, named through /proc: written into, not replaced.
    const int raw = std::system(("sh -c 'exec " + EXPORT_TOOL + " CAP.DAT --csv /proc/self/fd/1 | cat > piped.txt'").c_str());
    // The status of a pipeline is that of its last command, here cat; the contents below are what
    // show that the tool did its part.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(dir.read("piped.txt"), csv);
    // The tool's own status would be lost in the pipe for the same reason, so the inner shell
    // writes it to a file.
    const int piped = std::system(("sh -c '{ " + EXPORT_TOOL + " CAP.DAT --vcd /dev/stdout; echo $? > status; } | cat > piped.vcd'").c_str());
    EXPECT_TRUE(WIFEXITED(piped) && WEXITSTATUS(piped) == 0);
    EXPECT_EQ(dir.read("status"), "0\n");
    ASSERT_EQ(runTool("CAP.DAT --vcd reference.vcd").status, 0);
    EXPECT_EQ(dir.read("piped.vcd"), dir.read("reference.vcd"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout") || !fs::exists("/dev/stdout")) << "/dev/stdout was replaced";
}

TEST_F(ExportFileKindsTest, OutputsThatAreTheInputOrEachOtherAreRefusedBeforeAnyIsWritten) {
    // Other names for files used below: a symbolic link to the input, a second hard link to it,
    // and a link to out.txt, which does not exist yet.
    ASSERT_EQ(::symlink("CAP.DAT", "link.png"), 0);
    ASSERT_EQ(::link("CAP.DAT", "hard.vcd"), 0);
    ASSERT_EQ(::symlink("out.txt", "dangling.csv"), 0);
    struct Case {
        const char* arguments;
        const char* error;
    };
    // The option given later is the one the error names. In the third case first.vcd is a usable
    // output ahead of the refused one, so the unchanged listing shows that the check comes before
    // the writing.
    const Case cases[] = {
        {"CAP.DAT --csv CAP.DAT", "zapla-export: --csv CAP.DAT is the input CAP.DAT: nothing written\n"},
        {"CAP.DAT --csv ./CAP.DAT", "zapla-export: --csv ./CAP.DAT is the input CAP.DAT: nothing written\n"},
        {"CAP.DAT --vcd first.vcd --png link.png", "zapla-export: --png link.png is the input CAP.DAT: nothing written\n"},
        {"CAP.DAT --vcd hard.vcd", "zapla-export: --vcd hard.vcd is the input CAP.DAT: nothing written\n"},
        {"CAP.DAT --vcd out.txt --csv out.txt", "zapla-export: --csv out.txt is the same file as --vcd out.txt: nothing written\n"},
        {"CAP.DAT --vcd out.txt --csv sub/../out.txt",
         "zapla-export: --csv sub/../out.txt is the same file as --vcd out.txt: nothing written\n"},
        {"CAP.DAT --vcd out.txt --csv dangling.csv",
         "zapla-export: --csv dangling.csv is the same file as --vcd out.txt: nothing written\n"},
        {"CAP.DAT --csv - --vcd -", "zapla-export: --vcd - is the same file as --csv -: nothing written\n"},
    };
    // The path sub/../out.txt resolves only if sub exists; it is made before the listing so that
    // it counts as there from the start.
    fs::create_directory("sub");
    const std::string before = folderListing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult r = runTool(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folderListing(), before);
        EXPECT_EQ(dir.read("CAP.DAT"), testing::DataFileFixture().bytes);
    }
    // Standard output appending to the input.
    const int raw = std::system(("sh -c 'exec " + EXPORT_TOOL + " CAP.DAT --csv - >> CAP.DAT 2> err.txt'").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_EQ(dir.read("err.txt"), "zapla-export: --csv - is the input CAP.DAT: nothing written\n");
    EXPECT_EQ(dir.read("CAP.DAT"), testing::DataFileFixture().bytes);
    // Two outputs to different files are accepted together, so the refusals above are not for
    // having two.
    const RunResult apart = runTool("CAP.DAT --vcd out.vcd --csv out.csv");
    EXPECT_EQ(apart.status, 0) << apart.err;
}

TEST_F(ExportFileKindsTest, OverTheFileSizeLimitExitsOneAndLeavesNoFile) {
    dir.write("old.csv", "old\n");
    // A null contents means that the file must not exist afterwards; a null file means that there
    // is none to look at.
    struct Case {
        const char* arguments;
        const char* error;
        const char* file;
        const char* contents;
    };
    const Case cases[] = {
        {"CAP.DAT --csv new.csv", "zapla-export: new.csv: cannot write: File too large\n", "new.csv", nullptr},
        {"CAP.DAT --csv old.csv", "zapla-export: old.csv: cannot write: File too large\n", "old.csv", "old\n"},
        {"CAP.DAT --csv -", "zapla-export: -: cannot write: File too large\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // POSIX counts ulimit -f in blocks of 512 bytes, so 8 is 4096 bytes, which the CSV has to
        // exceed for the write to fail.
        const RunResult r = runTool(c.arguments, "ulimit -f 8; ");
        // Writing past the limit raises SIGXFSZ, which kills a process by default; status 1 and
        // the message mean that the tool got the failed write instead.
        EXPECT_EQ(r.status, 1) << "128 + SIGXFSZ is " << 128 + SIGXFSZ;
        EXPECT_EQ(r.err, c.error);
        if (c.file != nullptr) {
            // new.csv must not be left half written, and old.csv must still be there with its old
            // line.
            EXPECT_EQ(dir.exists(c.file), c.contents != nullptr);
        }
        if (c.contents != nullptr) {
            EXPECT_EQ(dir.read(c.file), c.contents);
        }
        EXPECT_EQ(folderListing().find(".csv."), std::string::npos) << "a temporary left: " << folderListing();
    }
}

TEST_F(ExportFileKindsTest, HelpOrVersionThatCannotBeWrittenIsAFailure) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    for (const char* option : {"--help", "--version"}) {
        // Writes to /dev/full fail with ENOSPC. A short text may sit in a buffer until it is
        // flushed, so the tool has to notice a failed flush as well to exit with 1.
        const int raw = std::system(("sh -c 'exec " + EXPORT_TOOL + " " + option + " > /dev/full 2> err.txt'").c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << option;
        EXPECT_EQ(dir.read("err.txt"), "zapla-export: cannot write to standard output: No space left on device\n") << option;
    }
}

}  // namespace
}  // namespace zap

// The two ways a file is written: replaceFile for the analyzer's own files
// (regular files only), writeOutput for the export tool's outputs (streams
// written into, regular files replaced).
#include "platform/fs/stream_write.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_kind.h"
#include "support/file_nodes.h"
#include "platform/fs/file_size_limit.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

namespace fs = std::filesystem;
using testing::Node;

constexpr const char* NEW_CONTENTS = "new contents\n";

// What a write should return, together with the errno it should leave; error is 0 for a write that
// succeeds.
struct Outcome {
    ReplaceResult result;
    int error;  // errno on failure
};

struct WriteCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Node node;
    Outcome output;   // writeOutput
    Outcome replace;  // replaceFile
};

constexpr Outcome WRITTEN{ReplaceResult::Replaced, 0};

// The two columns differ only for FIFOs and devices, which writeOutput writes into and replaceFile
// refuses. The full device shows that writeOutput really got as far as writing, since ENOSPC comes
// from the device.
const WriteCase WRITE_CASES[] = {
    {"Missing", Node::Missing, WRITTEN, WRITTEN},
    {"Regular", Node::Regular, WRITTEN, WRITTEN},
    {"LinkToRegular", Node::LinkToRegular, WRITTEN, WRITTEN},
    {"DanglingLink", Node::DanglingLink, WRITTEN, WRITTEN},
    {"LinkLoop", Node::LinkLoop, {ReplaceResult::CannotCreate, ELOOP}, {ReplaceResult::CannotCreate, ELOOP}},
    {"Directory", Node::Directory, {ReplaceResult::CannotCreate, EISDIR}, {ReplaceResult::CannotCreate, EISDIR}},
    {"Fifo", Node::Fifo, WRITTEN, {ReplaceResult::CannotWrite, NOT_A_REGULAR_FILE}},
    {"LinkToFifo", Node::LinkToFifo, WRITTEN, {ReplaceResult::CannotWrite, NOT_A_REGULAR_FILE}},
    {"NullDevice", Node::NullDevice, WRITTEN, {ReplaceResult::CannotWrite, NOT_A_REGULAR_FILE}},
    {"FullDevice", Node::FullDevice, {ReplaceResult::CannotWrite, ENOSPC}, {ReplaceResult::CannotWrite, NOT_A_REGULAR_FILE}},
    {"Socket", Node::Socket, {ReplaceResult::CannotWrite, NOT_A_REGULAR_FILE}, {ReplaceResult::CannotWrite, NOT_A_REGULAR_FILE}},
};

std::string readWhole(const fs::path& path) { return testing::readNode(path); }
std::string describe(const fs::path& path) { return testing::describeNode(path); }

// Tells where a write needs somebody at the other end: opening a FIFO for writing waits for a
// reader. Devices take the bytes without one.
bool isStream(Node node) {
    return node == Node::Fifo || node == Node::LinkToFifo;
}

// Gives result and error as one text, so that a single comparison covers both. The error is
// ignored for Replaced.
std::string resultText(ReplaceResult result, int error) {
    switch (result) {
        case ReplaceResult::Replaced: return "written";
        case ReplaceResult::CannotCreate: return std::string("cannot create: ") + fileErrorText(error);
        case ReplaceResult::CannotWrite: return std::string("cannot write: ") + fileErrorText(error);
    }
    return "?";
}

// Writes NEW_CONTENTS to folder/name one way or the other, in a child with an
// alarm so that a write that blocks fails the case; for a FIFO a reader takes
// what comes. Empty when all went as the case says.
std::string writeCase(const WriteCase& c, const fs::path& folder, bool throughOutput) {
    return testing::inChildProcess([&]() -> std::string {
        ::alarm(5);
        const fs::path path = folder / "name";
        // The reader opens the FIFO itself, which for a link is the link's target.
        const fs::path fifo = folder / (c.node == Node::LinkToFifo ? testing::LINK_TARGET : "name");
        // Both descriptions must be taken before the write, as they are what a refused write is
        // measured against.
        const std::string before = describe(path);
        const std::string targetBefore = describe(folder / testing::LINK_TARGET);
        const Outcome expected = throughOutput ? c.output : c.replace;
        // The FIFO's reader is a process: this child may start no thread
        // once the test program has several (ThreadSanitizer).
        std::string received;
        int fromReader[2] = {-1, -1};
        pid_t reader = -1;
        // No reader is started when a refusal is expected: nobody would open the FIFO for writing
        // and the reader would wait in its open.
        if (isStream(c.node) && expected.result == ReplaceResult::Replaced) {
            if (::pipe(fromReader) != 0) return "pipe failed";
            reader = ::fork();
            if (reader == 0) {
                // The reader collects everything up to the end of the FIFO and only then passes it
                // on through the pipe. The writing side closes its own copy of the pipe's write
                // end, otherwise its read loop would never see the end.
                const std::string got = readWhole(fifo);
                ::_exit(::write(fromReader[1], got.data(), got.size()) == static_cast<ssize_t>(got.size()) ? 0 : 1);
            }
            ::close(fromReader[1]);
        }
        // Cleared so that a failure which sets no errno is not reported with an old value.
        errno = 0;
        const ReplaceResult result = throughOutput ? writeOutput(path.string(), NEW_CONTENTS) : replaceFile(path.string(), NEW_CONTENTS);
        // Saved at once, because the read, close and waitpid calls below may change errno.
        const int error = errno;
        if (reader > 0) {
            char buffer[256];
            ssize_t n;
            while ((n = ::read(fromReader[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
            ::close(fromReader[0]);
            ::waitpid(reader, nullptr, 0);
        }

        std::string report;
        // After a success errno carries no meaning, so 0 is passed instead.
        const std::string got = resultText(result, result == ReplaceResult::Replaced ? 0 : error);
        const std::string want = resultText(expected.result, expected.error);
        if (got != want) report += "got '" + got + "', not '" + want + "'\n";
        const std::string after = describe(path);
        // The link loop is not listed, since its write is expected to fail and this value matters
        // only for successful ones.
        const bool link = c.node == Node::LinkToRegular || c.node == Node::DanglingLink || c.node == Node::LinkToFifo;
        if (expected.result == ReplaceResult::Replaced) {
            if (isStream(c.node) && received != NEW_CONTENTS) report += "the FIFO's reader got '" + received + "'\n";
            const std::string written = "file: " + std::string(NEW_CONTENTS);
            if (c.node == Node::Missing || c.node == Node::Regular) {
                if (after != written) report += "the name is " + after + "\n";
            } else if (link) {
                // The link must survive as a link while the new contents turn up in its target. A
                // plain rename over the name would replace the link and leave the target as it
                // was.
                if (after != before) report += "the link became " + after + "\n";
                const std::string target = describe(folder / testing::LINK_TARGET);
                if (c.node != Node::LinkToFifo && target != written) report += "the link's target is " + target + "\n";
                if (c.node == Node::LinkToFifo && target != "FIFO") report += "the FIFO became " + target + "\n";
            } else if (after != before) {
                // FIFOs and devices must keep their kind; becoming a regular file would mean the
                // write replaced them.
                report += "the " + before + " became " + after + "\n";
            }
        } else {
            // A failed write has to leave the name and the link's target as they were, in kind and
            // in contents.
            if (after != before) report += "a refused write changed " + before + " into " + after + "\n";
            if (describe(folder / testing::LINK_TARGET) != targetBefore) report += "a refused write changed the link's target\n";
        }
        // Any other name in the folder is a temporary file that was not removed, and that is
        // checked after failures as well as successes.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "name" && name != testing::LINK_TARGET) report += "left behind " + name + "\n";
        }
        return report;
    });
}

class OutputWriteTest : public ::testing::TestWithParam<WriteCase> {
protected:
    testing::TempDir dir;
};

TEST_P(OutputWriteTest, WriteOutputWritesStreamsAndReplacesFiles) {
    // The node gets a folder of its own, so the search for leftovers meets nothing but the name
    // and its possible target.
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    ASSERT_TRUE(testing::makeNode(GetParam().node, folder, "name")) << "cannot make the node";
    EXPECT_EQ(writeCase(GetParam(), folder, true), "");
}

TEST_P(OutputWriteTest, ReplaceFileWritesOnlyRegularFiles) {
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    ASSERT_TRUE(testing::makeNode(GetParam().node, folder, "name")) << "cannot make the node";
    // With false the same case is run through replaceFile and compared with the replace column.
    EXPECT_EQ(writeCase(GetParam(), folder, false), "");
}

INSTANTIATE_TEST_SUITE_P(Nodes, OutputWriteTest, ::testing::ValuesIn(WRITE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(OutputWriteTest, DashIsStandardOutput) {
    testing::TempDir dir;
    // Redirecting descriptor 1 affects the whole process, so it is done in a child and the test
    // program keeps its own output.
    const std::string report = testing::inChildProcess([&]() -> std::string {
        const int out = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) return "cannot redirect standard output";
        if (writeOutput("-", NEW_CONTENTS) != ReplaceResult::Replaced) return std::string("failed: ") + std::strerror(errno);
        // Catches a "-" taken as an ordinary file name, which would also report success.
        if (fs::exists("-")) return "made a file named -";
        return readWhole("stdout") == NEW_CONTENTS ? "" : "standard output holds " + readWhole("stdout");
    });
    EXPECT_EQ(report, "");
}

TEST(OutputWriteTest, OverTheFileSizeLimitAWriteFailsAndTheOldFileStays) {
    testing::TempDir dir;
    // 65536 bytes against a limit of 8192, so the write fails partway, after some bytes may
    // already have been stored.
    const std::string big(1 << 16, 'x');
    for (const bool throughOutput : {false, true}) {
        dir.write("name", testing::OLD_CONTENTS);
        const std::string report = testing::inChildProcess([&]() -> std::string {
            // Going over the limit raises SIGXFSZ, which by default ends the process; this call
            // has to come first for the write to fail with EFBIG instead.
            treatFileSizeLimitAsWriteError();
            // The hard limit is lowered too and an ordinary process cannot raise it again, which
            // is why each round has its own child.
            const rlimit limit{8192, 8192};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "skip: cannot limit the file size";
            errno = 0;
            const ReplaceResult result = throughOutput ? writeOutput("name", big) : replaceFile("name", big);
            if (result != ReplaceResult::CannotWrite) return "got " + resultText(result, errno);
            if (errno != EFBIG) return std::string("errno ") + std::strerror(errno);
            return "";
        });
        if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
        EXPECT_EQ(report, "") << (throughOutput ? "writeOutput" : "replaceFile");
        EXPECT_EQ(describe("name"), "file: " + std::string(testing::OLD_CONTENTS));
        // The old file must be the only entry left in the directory.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "left a temporary";
    }
}

}  // namespace
}  // namespace zap

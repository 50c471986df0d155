// zapla capture's outputs by kind of name, and outputs that are each other.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/capture_command.h"
#include "decode/decoder_library.h"
#include "files/data_file_codec.h"
#include "model/capture.h"
#include "support/file_nodes.h"
#include "support/fresh_state.h"
#include "support/scripted_port.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

using testing::Node;

// Like the other capture fixtures it runs the command in process, but it keeps standard output as
// well, since an output named "-" is written there.
class CaptureOutputsTest : public testing::FreshStateTest {
protected:
    CaptureOutputsTest() { dir.write("ZOZUZADA.CFG", "379\n40\n"); }
    ~CaptureOutputsTest() override { useRealPorts(); }

    // A capture that triggers at once, with these outputs.
    int capture(std::vector<std::string> outputs) {
        // Five bytes with channel 0 low, then high to the end: the trigger XXXX XXX1 is met at
        // byte 5, and enough bytes follow to fill the rest of the capture.
        std::vector<std::uint8_t> script(5, 0x00);
        script.insert(script.end(), POST_TRIGGER_SAMPLES + 100, 0x08);
        useScriptedPortForCapture(script);
        std::vector<std::string> args{"capture", "--trigger", "XXXX XXX1"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        // The pointers are collected once args is complete, because a further insert could move
        // the strings they point into.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const int code = runCaptureCommand(static_cast<int>(argv.size()), argv.data());
        out = ::testing::internal::GetCapturedStdout();
        errors = ::testing::internal::GetCapturedStderr();
        return code;
    }

    testing::TempDir dir;
    std::string out;
    std::string errors;
};

TEST_F(CaptureOutputsTest, StreamsAreWrittenIntoAndRegularFilesReplaced) {
    struct Case {
        const char* name;
        Node node;
        const char* error;  // nullptr: written
    };
    // The kinds fall into three groups: names that end up as a regular file, nodes that are
    // written into and stay what they were, and nodes that refuse the data with a given message.
    const Case cases[] = {
        {"missing", Node::Missing, nullptr},
        {"regular file", Node::Regular, nullptr},
        {"dangling link", Node::DanglingLink, nullptr},
        {"FIFO", Node::Fifo, nullptr},
        {"character device", Node::NullDevice, nullptr},
        {"full device", Node::FullDevice, "zapla: out.dat: cannot write: No space left on device\n"},
        {"socket", Node::Socket, "zapla: out.dat: cannot write: not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("out.dat");
        // Removing out.dat takes away a link, not the file it points to. The target needs its own
        // removal, or the link would not dangle.
        std::filesystem::remove(testing::LINK_TARGET);
        ASSERT_TRUE(testing::makeNode(c.node, dir.path(), "out.dat"));
        const std::string before = testing::describeNode("out.dat");
        std::string received;
        std::thread reader;
        // Opening a FIFO for writing waits until someone opens it for reading, so the reader has
        // to run in its own thread before the capture starts. Without it the command would block
        // in this same thread.
        if (c.node == Node::Fifo) reader = std::thread([&] { received = testing::readNode("out.dat"); });
        const int code = capture({"-o", "out.dat"});
        // The join comes before any look at received, which the reader thread fills.
        if (reader.joinable()) reader.join();
        if (c.error != nullptr) {
            EXPECT_EQ(code, CAPTURE_EXIT_ERROR);
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
            // A refused output must leave the node as it was: replacing a socket or device with a
            // regular file would change this description.
            EXPECT_EQ(testing::describeNode("out.dat"), before);
            continue;
        }
        EXPECT_EQ(code, CAPTURE_EXIT_OK) << errors;
        if (c.node == Node::Fifo) {
            EXPECT_EQ(received.size(), DATA_FILE_SIZE);
        } else if (c.node == Node::NullDevice || c.node == Node::DanglingLink) {
            // Success must not replace these nodes either. The link has to remain a link, with the
            // data in its target, which is checked next.
            EXPECT_EQ(testing::describeNode("out.dat"), before);
        }
        if (c.node == Node::DanglingLink) {
            EXPECT_EQ(testing::readNode(testing::LINK_TARGET).size(), DATA_FILE_SIZE);
        }
        if (c.node == Node::Missing || c.node == Node::Regular) {
            EXPECT_EQ(testing::readNode("out.dat").size(), DATA_FILE_SIZE);
        }
    }
}

TEST_F(CaptureOutputsTest, DashIsStandardOutput) {
    EXPECT_EQ(capture({"--csv", "-"}), CAPTURE_EXIT_OK) << errors;
    EXPECT_GT(out.size(), 8190u * 10);
    // The dash must not also be taken as a file name.
    EXPECT_FALSE(dir.exists("-"));
}

TEST_F(CaptureOutputsTest, OutputsThatAreEachOtherAreRefusedBeforeTheCapture) {
    // The target cap.dat does not exist, so the link dangles. The command has to see that both
    // names lead to one file before that file is there to compare.
    ASSERT_EQ(::symlink("cap.dat", "link.csv"), 0);
    struct Case {
        std::vector<std::string> outputs;
        const char* error;
    };
    // The same file is reached in four ways: the identical name, a link, another spelling of the
    // path, and standard output named twice. The message names the later option first and the
    // earlier one as its match.
    const Case cases[] = {
        {{"-o", "cap.dat", "--csv", "cap.dat"}, "zapla: --csv cap.dat is the same file as -o cap.dat: nothing written\n"},
        {{"-o", "cap.dat", "--csv", "link.csv"}, "zapla: --csv link.csv is the same file as -o cap.dat: nothing written\n"},
        {{"--vcd", "x.txt", "--png", "./x.txt"}, "zapla: --png ./x.txt is the same file as --vcd x.txt: nothing written\n"},
        {{"--vcd", "-", "--csv", "-"}, "zapla: --csv - is the same file as --vcd -: nothing written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(capture(c.outputs), CAPTURE_EXIT_ERROR);
        EXPECT_EQ(errors, c.error);
        // This matters most for the two dashes, where a capture that went ahead would have printed
        // its table here.
        EXPECT_EQ(out, "");
        EXPECT_FALSE(dir.exists("cap.dat"));
        EXPECT_FALSE(dir.exists("x.txt"));
    }
}

TEST_F(CaptureOutputsTest, ABadOutputFolderIsRefusedBeforeTheCaptureAndAnUnwritableOutputCostsNoOther) {
    // The CSV comes first and could be written, yet it must not appear: all output folders are
    // checked before the port is read.
    EXPECT_EQ(capture({"--csv", "cap.csv", "-o", "missing/cap.dat"}), CAPTURE_EXIT_ERROR);
    EXPECT_EQ(errors, "zapla: missing/cap.dat: cannot create: No such file or directory\n");
    // This has to be asked before the second capture below, which does read the port.
    EXPECT_EQ(scriptedPortReads(), 0u) << "nothing was captured";
    EXPECT_FALSE(dir.exists("cap.csv"));

    // Once the capture is taken, what can be written is.
    EXPECT_EQ(capture({"--csv", "/dev/full", "-o", "cap.dat"}), CAPTURE_EXIT_ERROR);
    EXPECT_NE(errors.find("zapla: /dev/full: cannot write: No space left on device\n"), std::string::npos) << errors;
    // The failing output was listed first and the data file is still complete. The exit code
    // reports the error all the same.
    EXPECT_EQ(dir.read("cap.dat").size(), DATA_FILE_SIZE);
}

TEST_F(CaptureOutputsTest, ADecoderSettingIsTriedBeforeTheCaptureAndFindingNothingIsNoFailure) {
    if (!decodersBuiltIn()) GTEST_SKIP() << "built without libsigrokdecode: nothing to decode with";
    // The misspelled decoder name is the point of this case: the setting is refused while the port
    // is still unread, so a long wait for a trigger is not wasted.
    EXPECT_EQ(capture({"-o", "cap.dat", "--annotations", "a.txt", "--decode", "uratt:rx=1"}), CAPTURE_EXIT_ERROR);
    EXPECT_NE(errors.find("uratt"), std::string::npos) << errors;
    EXPECT_NE(errors.find(" - nothing captured\n"), std::string::npos) << errors;
    EXPECT_EQ(scriptedPortReads(), 0u) << "nothing was captured";
    EXPECT_FALSE(dir.exists("cap.dat"));

    // Channel 1 never moves: the decoder finds nothing, and the capture is kept.
    EXPECT_EQ(capture({"-o", "cap.dat", "--annotations", "a.txt", "--decode", "uart:rx=1:baudrate=300"}), CAPTURE_EXIT_OK)
        << errors;
    EXPECT_NE(errors.find("zapla: uart:rx=1:baudrate=300: nothing decoded in this capture\n"), std::string::npos) << errors;
    EXPECT_EQ(dir.read("cap.dat").size(), DATA_FILE_SIZE);
    EXPECT_TRUE(dir.exists("a.txt"));
    // A decode that finds nothing still writes the heading line with its six tab-separated
    // columns, so a reader of the table gets a valid, empty one.
    EXPECT_EQ(dir.read("a.txt"), "start\tend\ttime_ms\tdecoder\trow\ttext\n") << "the table with no rows";

    // The channel by its ch name passes the check before arming and decodes as by its number.
    EXPECT_EQ(capture({"-o", "cap2.dat", "--decode", "uart:rx=ch1:baudrate=300", "--annotations", "b.txt"}), CAPTURE_EXIT_OK)
        << errors;
    // The setting was typed with rx=ch1 but is reported with rx=1, which shows that the name was
    // turned into the channel number before decoding.
    EXPECT_NE(errors.find("zapla: uart:rx=1:baudrate=300: nothing decoded in this capture\n"), std::string::npos) << errors;
}

}  // namespace
}  // namespace zap

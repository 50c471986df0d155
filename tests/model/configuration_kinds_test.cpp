// ZOZUZADA.CFG as each kind of name: read only when it is a regular file
// (anything else is a configuration that cannot be opened: the message and
// the defaults), written only as a regular file, through links.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "acquire/calibration.h"
#include "app/start_up.h"
#include "model/analyzer_state.h"
#include "model/configuration_file.h"
#include "platform/console/console.h"
#include "support/child_process.h"
#include "support/file_nodes.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

using testing::Node;

constexpr const char* NO_CONFIGURATION = "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY";
constexpr const char* NOT_WRITTEN = "CAN NOT OPEN CONFIG FILE - PRESS ANY KEY";
// Port 279 in hex and count 99, as the write test sets them; both differ from the defaults.
constexpr const char* WRITTEN_TEXT = "279\n99\n";

struct ConfigurationCase {
    const char* name;
    Node node;
    bool readable;  // read silently as 379/200 (else the message and the defaults)
    bool writable;  // written through to a regular file (else the message, untouched)
};

// The two flags differ for Missing and DanglingLink: there is nothing to read, yet a write creates
// the file, for the link at the place it points to.
const ConfigurationCase CONFIGURATION_CASES[] = {
    {"RegularFile", Node::Regular, true, true},
    {"LinkToARegularFile", Node::LinkToRegular, true, true},
    {"Missing", Node::Missing, false, true},
    {"DanglingLink", Node::DanglingLink, false, true},
    {"Directory", Node::Directory, false, false},
    {"Fifo", Node::Fifo, false, false},
    {"LinkToAFifo", Node::LinkToFifo, false, false},
    {"CharacterDevice", Node::NullDevice, false, false},
    {"Socket", Node::Socket, false, false},
};

class ConfigurationKindsTest : public ::testing::TestWithParam<ConfigurationCase> {
protected:
    // makeNode sets up the name before the contents go in, and a failure aborts the run rather
    // than test the wrong kind of node. For a link the text goes to LINK_TARGET, the file behind
    // the name. Port 279 is not the default, so it tells a file that was read from a fallback.
    ConfigurationKindsTest() {
        if (!testing::makeNode(GetParam().node, dir.path(), CONFIG_FILE_NAME)) std::abort();
        const Node node = GetParam().node;
        if (node == Node::Regular) dir.write(CONFIG_FILE_NAME, "279\n200\n");
        if (node == Node::LinkToRegular) dir.write(testing::LINK_TARGET, "279\n200\n");
    }
    testing::TempDir dir;
};

TEST_P(ConfigurationKindsTest, ReadsOnlyARegularFileAndNeverWaits) {
    const ConfigurationCase& c = GetParam();
    // Opening a FIFO with no partner can block for good. In a child process the alarm ends just
    // that child after five seconds, and the body returns its finding as text, empty for success,
    // for the parent to check.
    const std::string report = testing::inChildProcess([&]() -> std::string {
        ::alarm(5);
        resetAnalyzerStateForTests();
        ScriptedConsole console;
        console.key(KEY_ENTER);
        readConfiguration();
        const bool message = textScreen().rowText(1) == NO_CONFIGURATION;
        const AnalyzerState& s = analyzerState();
        if (c.readable) {
            // The count in the file equals the default 200, so the port alone shows that the file
            // was read.
            if (message || s.portAddress != 0x279) return "not read: port " + std::to_string(s.portAddress) + "\n";
        } else {
            if (!message) return "no message, port " + std::to_string(s.portAddress) + "\n";
            if (s.portAddress != DEFAULT_PORT_ADDRESS || s.timerDivisor != DEFAULT_TIMER_DIVISOR) return "not the defaults\n";
        }
        return "";
    });
    EXPECT_EQ(report, "");
}

TEST_P(ConfigurationKindsTest, WritesOnlyARegularFileThroughLinks) {
    const ConfigurationCase& c = GetParam();
    // Both the name and the possible link target are recorded, so a refused write can be shown to
    // have changed neither.
    const std::string nameBefore = testing::describeNode(dir.path() / CONFIG_FILE_NAME);
    const std::string targetBefore = testing::describeNode(dir.path() / testing::LINK_TARGET);
    const std::string report = testing::inChildProcess([&]() -> std::string {
        ::alarm(5);
        resetAnalyzerStateForTests();
        analyzerState().portAddress = 0x279;
        analyzerState().timerDivisor = 99;
        ScriptedConsole console;
        console.key(KEY_ENTER);
        writeConfiguration();
        const std::string screen = textScreen().text();
        const bool refused = screen.find(NOT_WRITTEN) != std::string::npos;
        // Equal flags are the failure: a writable node that was refused, or an unwritable one that
        // was not.
        if (c.writable == refused) return "the screen says:\n" + screen;
        return "";
    });
    EXPECT_EQ(report, "");
    const std::string nameAfter = testing::describeNode(dir.path() / CONFIG_FILE_NAME);
    const std::string targetAfter = testing::describeNode(dir.path() / testing::LINK_TARGET);
    // For these the name must stay a link and the new text must land in its target. LinkToAFifo
    // needs no place here because it is not writable and falls under the first branch.
    const bool link = c.node == Node::LinkToRegular || c.node == Node::DanglingLink;
    if (!c.writable) {
        EXPECT_EQ(nameAfter, nameBefore);
        EXPECT_EQ(targetAfter, targetBefore);
    } else if (link) {
        EXPECT_EQ(nameAfter, nameBefore) << "the link was replaced";
        EXPECT_EQ(targetAfter, std::string("file: ") + WRITTEN_TEXT);
    } else {
        EXPECT_EQ(nameAfter, std::string("file: ") + WRITTEN_TEXT);
    }
}

// Test names may hold just letters, digits and underscores, hence names like LinkToARegularFile.
INSTANTIATE_TEST_SUITE_P(Nodes, ConfigurationKindsTest, ::testing::ValuesIn(CONFIGURATION_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zap

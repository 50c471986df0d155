/*
 * Makes one file system node of each sort in a fresh directory and checks that fileKindOf reports
 * the kind of what the name leads to.
 */
#include "platform/fs/file_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "support/file_nodes.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

using testing::Node;

TEST(FileKindTest, SeesThroughLinksToWhatANameStandsFor) {
    struct Case {
        const char* name;
        Node node;
        FileKind kind;
    };
    // A link to nothing counts as missing, but a link loop does not: it is Other, like a directory
    // or a socket.
    const Case cases[] = {
        {"missing", Node::Missing, FileKind::Missing},
        {"dangling link", Node::DanglingLink, FileKind::Missing},
        {"regular", Node::Regular, FileKind::Regular},
        {"link to regular", Node::LinkToRegular, FileKind::Regular},
        {"FIFO", Node::Fifo, FileKind::Fifo},
        {"link to FIFO", Node::LinkToFifo, FileKind::Fifo},
        {"character device", Node::NullDevice, FileKind::CharDevice},
        {"directory", Node::Directory, FileKind::Other},
        {"socket", Node::Socket, FileKind::Other},
        {"link loop", Node::LinkLoop, FileKind::Other},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        ASSERT_TRUE(testing::makeNode(c.node, dir.path(), "name")) << c.name;
        // The bare name resolves because TempDir also makes its directory the current one.
        EXPECT_EQ(fileKindOf("name"), c.kind) << c.name;
    }
}

TEST(FileKindTest, RefusalHasAText) {
    // NOT_A_REGULAR_FILE travels in the same int as errno values, so one function must give the
    // text for both.
    EXPECT_STREQ(fileErrorText(NOT_A_REGULAR_FILE), "not a regular file");
    EXPECT_STREQ(fileErrorText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace zap

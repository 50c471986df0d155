/*
 * Checks the list of recent decoder settings, first in memory and then as a file with one setting
 * per line. The file's path follows XDG_STATE_HOME and HOME, which the second test changes for the
 * whole process, so its steps depend on their order.
 */
#include "model/decoder_history_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace zap {
namespace {

TEST(DecoderHistory, TheNewestLastWithoutRepeatsAndNoLongerThanItsLength) {
    std::vector<std::string> history;
    for (const char* setting : {"uart:rx=0", "spi:clk=1", "uart:rx=0", "i2c:scl=0:sda=1"}) history = withNewestSetting(history, setting);
    EXPECT_EQ(history, (std::vector<std::string>{"spi:clk=1", "uart:rx=0", "i2c:scl=0:sda=1"}));
    // The numbers run from 0 to the length plus 4. The oldest entries fall out at the front, so 5
    // is the first one left.
    for (std::size_t k = 0; k < DECODER_HISTORY_LENGTH + 5; ++k) history = withNewestSetting(history, "uart:rx=" + std::to_string(k));
    ASSERT_EQ(history.size(), DECODER_HISTORY_LENGTH);
    EXPECT_EQ(history.front(), "uart:rx=5");
    EXPECT_EQ(history.back(), "uart:rx=" + std::to_string(DECODER_HISTORY_LENGTH + 4));
}

TEST(DecoderHistory, KeptInTheStateFolderAcrossRuns) {
    testing::TempDir dir;
    ::setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    EXPECT_EQ(decoderHistoryFilePath(), (dir.path() / "state" / "zapla" / "decoders").string());
    EXPECT_TRUE(readDecoderHistory().empty());
    std::string problem;
    ASSERT_TRUE(writeDecoderHistory({"uart:rx=0", "spi:clk=1"}, problem)) << problem;
    EXPECT_EQ(dir.read("state/zapla/decoders"), "uart:rx=0\nspi:clk=1\n");
    EXPECT_EQ(readDecoderHistory(), (std::vector<std::string>{"uart:rx=0", "spi:clk=1"}));
    // A file edited by hand: blank lines, CR LF, bytes never typed, repeats.
    dir.write("state/zapla/decoders", "uart:rx=0\r\n\nspi:\x1b[2Jclk=1\nspi:clk=1\nuart:rx=0\n");
    // The line with the escape byte is dropped whole, and of the repeated uart:rx=0 the later one
    // stays, which puts it last.
    EXPECT_EQ(readDecoderHistory(), (std::vector<std::string>{"spi:clk=1", "uart:rx=0"}));
    ::setenv("XDG_STATE_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    const std::string saved = home != nullptr ? home : "";
    ::unsetenv("HOME");
    // A relative XDG_STATE_HOME is not taken, and without HOME there is no other folder to use.
    EXPECT_EQ(decoderHistoryFilePath(), "");
    EXPECT_FALSE(writeDecoderHistory({"uart:rx=0"}, problem));
    if (!saved.empty()) ::setenv("HOME", saved.c_str(), 1);
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace zap

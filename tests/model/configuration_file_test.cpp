/*
 * Checks that a configuration of two lines, a hexadecimal port address and a signed decimal timer
 * count, survives parsing, formatting and a trip through a real file. The parse tests work on
 * plain strings. The file tests put a file or values in place, queue a key where a message will
 * wait for one, call readConfiguration or writeConfiguration, and then look at the shared analyzer
 * state, the text screen or the bytes on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "acquire/calibration.h"
#include "model/analyzer_state.h"
#include "app/start_up.h"
#include "model/configuration_file.h"
#include "platform/console/console.h"
#include "support/fresh_state.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

using testing::FreshStateTest;
using testing::TempDir;

// The expected numbers lie between 0 and 65535, so -1 is free to mean that the optional must be
// empty.
struct ParseCase {
    const char* text;
    int port;     // -1: no number
    int divisor;  // -1: no number
};

// GoogleTest finds this by argument-dependent lookup when it shows a parameter. PrintToString
// escapes the control characters, so a case with line feeds stays on one line.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << ::testing::PrintToString(std::string(c.text)) << '"'; }

class ParseConfiguration : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseConfiguration, TakesWhatScanfWould) {
    const ParseCase& c = GetParam();
    const ConfigurationValues v = parseConfiguration(c.text);
    if (c.port < 0) EXPECT_FALSE(v.portAddress.has_value());
    else EXPECT_EQ(v.portAddress, c.port);
    if (c.divisor < 0) EXPECT_FALSE(v.timerDivisor.has_value());
    else EXPECT_EQ(v.timerDivisor, c.divisor);
}

// The count is a 16-bit value that may be written signed: -1 gives 65535 and -32768 gives 0x8000,
// while -32769 and 65536 do not fit and give none. The two lines fail separately, so 123456789012
// loses the port but the 5 below it is kept. One leading byte order mark is skipped; a second one
// or half of one spoils the first line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseConfiguration,
    ::testing::Values(ParseCase{"379\r\n200\r\n", 0x379, 200}, ParseCase{"279\n-1\n", 0x279, 65535},
                      ParseCase{"0x279\n65535\n", 0x279, 65535}, ParseCase{"  0X279 lpt2\n  42 counts\n", 0x279, 42},
                      ParseCase{"\t279\n+7", 0x279, 7}, ParseCase{"27F\n", 0x27F, -1}, ParseCase{"", -1, -1},
                      ParseCase{"zz\nabc\n", -1, -1}, ParseCase{"0x\n0\n", 0, 0}, ParseCase{"10000\n65536\n", -1, -1},
                      ParseCase{"ffff\n-32768\n", 0xFFFF, 0x8000}, ParseCase{"379\n-32769\n", 0x379, -1},
                      ParseCase{"123456789012\n5\n", -1, 5}, ParseCase{"\xEF\xBB\xBF" "279\n150\n", 0x279, 150},
                      ParseCase{"\xEF\xBB\xBF" "\xEF\xBB\xBF" "279\n150\n", -1, 150}, ParseCase{"\xEF\xBB" "279\n", -1, -1}));

TEST(ParseConfigurationLines, OverlongFirstLineGoesOnAsTheSecond) {
    // 3 digits and 124 spaces fill the 127 characters taken as one line, so 55 is read as the
    // second line and 200 is not reached.
    const std::string text = "279" + std::string(124, ' ') + "55\n200\n";
    const ConfigurationValues v = parseConfiguration(text);
    EXPECT_EQ(v.portAddress, 0x279);
    EXPECT_EQ(v.timerDivisor, 55);
}

TEST(FormatConfiguration, WritesHexAndSignedDecimalWithLineFeeds) {
    EXPECT_EQ(formatConfiguration(0x379, 200), "379\n200\n");
    // 65535 is written as -1, the signed reading of the same 16 bits, which the parser turns back
    // into 65535.
    EXPECT_EQ(formatConfiguration(0x279, 65535), "279\n-1\n");
}

class ConfigurationFileTest : public FreshStateTest {
protected:
    TempDir dir;
};

TEST_F(ConfigurationFileTest, MissingFileShowsMessageAndUsesDefaults) {
    // Queued before the call, because the message waits for a key. No keys left afterwards shows
    // that it was taken.
    console.key(KEY_ENTER);
    readConfiguration();
    EXPECT_EQ(textScreen().rowText(1), "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY");
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(state().portAddress, 0x379);
    EXPECT_EQ(state().timerDivisor, 200);
    EXPECT_EQ(state().settings.clockRate, 0.011925f);
}

TEST_F(ConfigurationFileTest, GoodFileIsReadSilently) {
    dir.write(CONFIG_FILE_NAME, "279\r\n-1\r\n");
    readConfiguration();
    EXPECT_EQ(textScreen().text().find_first_not_of("\n"), std::string::npos);
    EXPECT_EQ(state().portAddress, 0x279);
    EXPECT_EQ(state().timerDivisor, 65535);
    // The rate is inversely proportional to the count: 0.011925 at 200 gives a product of 2.385,
    // and 2.385 / 65535 is about 0.0000364.
    EXPECT_NEAR(state().settings.clockRate, 0.0000364, 1e-7);
}

TEST_F(ConfigurationFileTest, MissingOrZeroCountFallsBackToTheDefaultCount) {
    for (const char* text : {"279\n", "279\n0\n", "279\nnone\n"}) {
        // The state outlives a pass of the loop. Without the reset, the values from the pass
        // before could satisfy the checks.
        resetAnalyzerStateForTests();
        dir.write(CONFIG_FILE_NAME, text);
        readConfiguration();
        EXPECT_EQ(state().portAddress, 0x279) << text;
        EXPECT_EQ(state().timerDivisor, DEFAULT_TIMER_DIVISOR) << text;
        EXPECT_EQ(state().settings.clockRate, 0.011925f) << text;
    }
}

TEST_F(ConfigurationFileTest, CalibrationRewriteKeepsTheNamesLine) {
    // The first two lines as short as can be, and as long as a line may be.
    const std::string padding(123, ' ');
    // The long form has 3 digits and 123 spaces, which with the line feed makes 127 characters.
    for (const std::string& lines : {std::string("379\n200\n"), "379" + padding + "\n200" + padding + "\n"}) {
        resetAnalyzerStateForTests();
        dir.write(CONFIG_FILE_NAME, lines + "SCK MOSI  CS# RX FRAME\n");
        readConfiguration();
        EXPECT_EQ(state().channelNames(), (ChannelNames{"SCK", "MOSI", "CS#", "RX", "FRAME"})) << lines.size();
        state().timerDivisor = 150;
        console.key(KEY_ENTER);
        writeConfiguration();
        // The first two lines come back in their shortest form, without padding, while the names
        // line is kept to the character, double space included.
        EXPECT_EQ(dir.read(CONFIG_FILE_NAME), "379\n150\nSCK MOSI  CS# RX FRAME\n") << lines.size();
    }
}

TEST_F(ConfigurationFileTest, WrittenValuesReadBack) {
    state().portAddress = 0x279;
    state().timerDivisor = 65535;
    console.key(KEY_ENTER);
    writeConfiguration();
    EXPECT_NE(textScreen().text().find("complete - press any key"), std::string::npos);
    EXPECT_EQ(dir.read(CONFIG_FILE_NAME), "279\n-1\n");
    // Clears the values set above, so that they can only come back from the file.
    resetAnalyzerStateForTests();
    readConfiguration();
    EXPECT_EQ(state().portAddress, 0x279);
    EXPECT_EQ(state().timerDivisor, 65535);
}

TEST_F(ConfigurationFileTest, FailedWriteSaysSoAndKeepsTheOldFile) {
    dir.write(CONFIG_FILE_NAME, "379\n200\n");
    // This leaves the mode of the file itself alone. The write fails because it has to create a
    // file in the directory, which needs write permission there.
    chmod(dir.path().c_str(), 0555);
    if (access(dir.path().c_str(), W_OK) == 0) GTEST_SKIP() << "running as root: a read-only directory is still writable";
    state().portAddress = 0x279;
    state().timerDivisor = 99;
    console.key(KEY_ENTER);
    writeConfiguration();
    EXPECT_EQ(textScreen().rowText(1), "CAN NOT OPEN CONFIG FILE - PRESS ANY KEY");
    EXPECT_EQ(dir.read(CONFIG_FILE_NAME), "379\n200\n");
}

TEST_F(ConfigurationFileTest, ConfigurationNamedByADirectoryCannotBeWritten) {
    std::filesystem::create_directory(dir.path() / CONFIG_FILE_NAME);
    state().portAddress = 0x279;
    state().timerDivisor = 99;
    console.key(KEY_ENTER);
    writeConfiguration();
    EXPECT_EQ(textScreen().rowText(1), "CAN NOT OPEN CONFIG FILE - PRESS ANY KEY");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / CONFIG_FILE_NAME));
}

}  // namespace
}  // namespace zap

/*
 * Checks channel names from the configuration text to the five names and back: parseConfiguration
 * hands over the third line as it stands, and parseChannelNames splits and tidies it.
 */
#include <gtest/gtest.h>

#include "model/channel_names.h"
#include "model/configuration_file.h"

namespace zap {
namespace {

TEST(ChannelNames, NamesLineByCase) {
    struct Case {
        const char* line;
        ChannelNames names;
    };
    // Missing names become chN by position, names after the fifth are dropped, and each is cut at
    // 16 characters. Every byte outside printable ASCII turns into one underscore, so a two-byte
    // letter gives two.
    const Case cases[] = {
        {"SCK MOSI CS# RX FRAME", {"SCK", "MOSI", "CS#", "RX", "FRAME"}},
        {"  SCK\tMOSI  \r", {"SCK", "MOSI", "ch2", "ch3", "ch4"}},
        {"", {"ch0", "ch1", "ch2", "ch3", "ch4"}},
        {"a b c d e f g", {"a", "b", "c", "d", "e"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ x", {"ABCDEFGHIJKLMNOP", "x", "ch2", "ch3", "ch4"}},
        {"\xc3\xa9t\x01 ok", {"__t_", "ok", "ch2", "ch3", "ch4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseChannelNames(c.line), c.names) << c.line;
    EXPECT_EQ(channelNamesLine({"SCK", "MOSI", "CS#", "RX", "FRAME"}), "SCK MOSI CS# RX FRAME");
}

TEST(ChannelNames, ThirdLineIsReadAndWrittenBesideTheFirstTwo) {
    struct Case {
        const char* text;
        int port;
        int divisor;
        std::optional<std::string> namesLine;
    };
    // No third line gives nullopt, an empty one gives an empty string. A bad number leaves only
    // its own value unset, and a trailing carriage return stays in the names line.
    const Case cases[] = {
        {"379\n200\n", 0x379, 200, std::nullopt},
        {"379\n200", 0x379, 200, std::nullopt},
        {"379\n200\nSCK MOSI CS# RX FRAME\n", 0x379, 200, "SCK MOSI CS# RX FRAME"},
        {"379\r\n200\r\nSCK MOSI\r\n", 0x379, 200, "SCK MOSI\r"},
        {"zz\n\nA B C\nmore\n", -1, -1, "A B C"},
        {"379\n200\n\n", 0x379, 200, ""},
    };
    for (const Case& c : cases) {
        const ConfigurationValues values = parseConfiguration(c.text);
        // -1 stands for an unset value.
        EXPECT_EQ(values.portAddress ? int{*values.portAddress} : -1, c.port) << c.text;
        EXPECT_EQ(values.timerDivisor ? int{*values.timerDivisor} : -1, c.divisor) << c.text;
        EXPECT_EQ(values.channelNamesLine, c.namesLine) << c.text;
    }
    EXPECT_EQ(formatConfiguration(0x379, 200, std::string("SCK MOSI CS# RX FRAME")), "379\n200\nSCK MOSI CS# RX FRAME\n");
    // Without a names line only two lines are written.
    EXPECT_EQ(formatConfiguration(0x379, 200, std::nullopt), "379\n200\n");
}

}  // namespace
}  // namespace zap

#include "model/decoder_channel_names.h"

#include <gtest/gtest.h>

namespace zap {
namespace {

const std::vector<DecoderInfo> INSTALLED{
    {"spi", "Serial Peripheral Interface", {"logic"}, {"spi"}, {"clk"}, {"miso", "mosi", "cs"}, {{"cpol", OptionKind::Integer, {}, "0"}}},
    {"uart", "UART", {"logic"}, {"uart"}, {}, {"rx", "tx"}, {{"format", OptionKind::Text, {"hex", "ascii"}, "hex"}}},
};
const ChannelNames NAMES{"SCK", "MOSI", "ch0", "rx", "hex"};

TEST(DecoderChannelNames, ANameOrChNIsTheChannelNumber) {
    struct Case {
        const char* value;
        int channel;
    } const cases[] = {
        {"SCK", 0}, {"sck", 0}, {"MOSI", 1}, {"ch1", 1}, {"CH4", 4},
        // A configured name wins over the ch form it looks like.
        {"ch0", 2}, {"ch5", -1}, {"ch", -1}, {"ch1x", -1}, {"ch00001", -1}, {"MISO", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(channelOfName(c.value, NAMES), c.channel) << c.value;
}

TEST(DecoderChannelNames, OnlyChannelAssignmentsAreNumbered) {
    struct Case {
        const char* typed;
        const char* numbered;
    } const cases[] = {
        {"spi:clk=SCK:mosi=ch1", "spi:clk=0:mosi=1"},
        {"spi:clk=0:mosi=1", "spi:clk=0:mosi=1"},
        // An option's value that is also a channel's name stays a value.
        {"uart:rx=rx:format=hex", "uart:rx=3:format=hex"},
        {"uart:tx=hex", "uart:tx=4"},
        {"spi:clk=SCK,uart:rx=MOSI", "spi:clk=0,uart:rx=1"},
        {"spi:clk=SCK>spiflash", "spi:clk=0>spiflash"},
        // What names no channel, and what does not parse, the setting's check reports.
        {"spi:clk=NOPE", "spi:clk=NOPE"},
        {"nodecoder:clk=SCK", "nodecoder:clk=SCK"},
        {"spi:clk", "spi:clk"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(settingWithChannelNumbers(c.typed, INSTALLED, NAMES), c.numbered) << c.typed;
}

// Whether a command line's setting needs the decoders' metadata to be numbered.
TEST(DecoderChannelNames, ASettingNamesChannelsOnlyWhenAValueIsAChannelsName) {
    for (const char* named : {"spi:clk=SCK", "uart:rx=ch3", "spi:clk=0,uart:rx=MOSI", "uart:format=hex"})
        EXPECT_TRUE(settingNamesChannels(named, NAMES)) << named;
    for (const char* plain : {"spi:clk=0:mosi=1", "uart:rx=3:baudrate=9600", "spi:clk=NOPE", "spi:clk", "", "uart:rx=ch9"})
        EXPECT_FALSE(settingNamesChannels(plain, NAMES)) << plain;
}

}  // namespace
}  // namespace zap

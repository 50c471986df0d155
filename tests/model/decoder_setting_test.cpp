/*
 * Checks decoder settings in two stages. parseDecoderSetting splits the text into stacks, decoders
 * and NAME=VALUE pairs without a list of decoders to compare with, and checkDecoderSetting then
 * holds that structure against such a list and converts the values. Both report a refusal through
 * the problem argument, and the tests compare its wording, so a reworded message has to be changed
 * here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/decoder_setting.h"

namespace zap {
namespace {

using Stacks = std::vector<DecoderStack>;

TEST(DecoderSettingParse, GoodSettingsGiveTheirStructure) {
    struct Case {
        const char* text;
        Stacks expected;
    };
    // Values are still text at this stage, numbers included. Turning "300" into 300 is left to the
    // check.
    const DecoderRequest uart{"uart", {{"rx", "3"}, {"baudrate", "300"}}};
    const DecoderRequest spi{"spi", {{"clk", "0"}, {"mosi", "1"}, {"cs", "2"}}};
    const DecoderRequest i2c{"i2c", {{"scl", "0"}, {"sda", "1"}}};
    // A comma starts a new stack, while '>' adds a decoder to the current one. Blanks around a
    // decoder are dropped, and only the first '=' splits an assignment, so format=a=b has the
    // value a=b. Empty or blank text is a good setting with no stacks.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"uart:rx=3:baudrate=300", {{uart}}},
        {"spi:clk=0:mosi=1:cs=2", {{spi}}},
        {"i2c:scl=0:sda=1>eeprom24xx", {{i2c, {"eeprom24xx", {}}}}},
        {" uart:rx=3:baudrate=300 , spi:clk=0:mosi=1:cs=2 ", {{uart}, {spi}}},
        {"i2c:scl=0:sda=1 > eeprom24xx:chip=generic,uart:rx=3:baudrate=300",
         {{i2c, {"eeprom24xx", {{"chip", "generic"}}}}, {uart}}},
        {"uart:format=a=b", {{{"uart", {{"format", "a=b"}}}}}},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<DecoderSetting> parsed = parseDecoderSetting(c.text, problem);
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << problem;
        EXPECT_EQ(parsed->stacks, c.expected) << c.text;
    }
}

TEST(DecoderSettingParse, AtMost64DecodersInASetting) {
    // Joins count copies of one decoder: repeated(3, ">") gives uart:rx=0>uart:rx=0>uart:rx=0. The
    // loop starts at 1 because the text already holds the first copy.
    auto repeated = [](std::size_t count, const char* separator) {
        std::string text = "uart:rx=0";
        for (std::size_t k = 1; k < count; ++k) text += separator + std::string("uart:rx=0");
        return text;
    };
    std::string problem;
    // The limit counts decoders, however they are arranged: one stack of 64 passes, and so do 64
    // stacks of one.
    for (const char* separator : {">", ","}) {
        const auto sixtyFour = parseDecoderSetting(repeated(64, separator), problem);
        ASSERT_TRUE(sixtyFour.has_value()) << separator << ": " << problem;
        EXPECT_FALSE(parseDecoderSetting(repeated(65, separator), problem).has_value()) << separator;
        EXPECT_EQ(problem, "at most 64 decoders in a setting, not 65") << separator;
    }
    // Each stack is below the limit by itself, but 40 + 30 makes 70 in the setting.
    EXPECT_FALSE(parseDecoderSetting(repeated(40, ">") + "," + repeated(30, ">"), problem).has_value());
    EXPECT_EQ(problem, "at most 64 decoders in a setting, not 70");
    EXPECT_FALSE(parseDecoderSetting(repeated(10000, ">"), problem).has_value());
    EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
}

TEST(DecoderSettingParse, BadStructureIsRefusedNamingThePart) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"uart,,spi", "a decoder is missing between commas"},
        {"uart,", "a decoder is missing between commas"},
        {"i2c:scl=0>", "'>' needs a decoder on each side in 'i2c:scl=0>'"},
        {">eeprom24xx", "'>' needs a decoder on each side"},
        {":rx=3", "decoder id missing before ':rx=3'"},
        {"ua rt:rx=3", "no decoder is called 'ua rt'"},
        {"uart:rx", "uart: 'rx' needs a value (NAME=VALUE)"},
        {"uart:=3", "uart: '=3' has no name (NAME=VALUE)"},
        {"uart:rx=", "uart: 'rx=' has no value (NAME=VALUE)"},
        {"uart:rx=3:rx=4", "uart: rx given twice"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by the case before cannot satisfy the search
        // below.
        std::string problem;
        EXPECT_FALSE(parseDecoderSetting(c.text, problem).has_value()) << c.text;
        // Searched for rather than compared whole, because some cases give only a part of the
        // message.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " said: " << problem;
    }
}

// Decoders as the library describes them, cut down to what the check reads.
const std::vector<DecoderInfo> INSTALLED = {
    {"uart", "UART", {"logic"}, {"uart"}, {}, {"rx", "tx"},
     {{"baudrate", OptionKind::Integer, {}, {}}, {"format", OptionKind::Text, {"ascii", "dec", "hex"}, {}},
      {"stop_bits", OptionKind::Real, {}, {}}, {"num_data_bits", OptionKind::Integer, {"5", "6", "7", "8", "9"}, {}}}},
    {"spi", "SPI", {"logic"}, {"spi"}, {"clk"}, {"miso", "mosi", "cs"}, {}},
    {"i2c", "I2C", {"logic"}, {"i2c"}, {"scl", "sda"}, {}, {}},
    {"eeprom24xx", "24xx I2C EEPROM", {"i2c"}, {}, {}, {}, {{"chip", OptionKind::Text, {"generic", "microchip_24lc02b"}, {}}}},
};

// Runs both stages and returns the reason for a refusal, or an empty string when both pass. The
// prefix keeps the stages apart, since either can say that no decoder is called by some name.
std::string checkProblem(const char* text) {
    std::string problem;
    const std::optional<DecoderSetting> parsed = parseDecoderSetting(text, problem);
    if (!parsed) return "parse: " + problem;
    return checkDecoderSetting(*parsed, INSTALLED, problem) ? std::string() : problem;
}

TEST(DecoderSettingCheck, GoodSettingsPassAndTheirValuesAreConverted) {
    for (const char* good : {"uart:rx=3:baudrate=300", "spi:clk=0:mosi=1:cs=2", "i2c:scl=0:sda=1>eeprom24xx",
                             "uart:rx=4:format=hex:stop_bits=1.5:num_data_bits=7,spi:clk=0", "uart:rx=0:tx=0", ""})
        EXPECT_EQ(checkProblem(good), "") << good;

    std::string problem;
    const auto parsed = parseDecoderSetting("uart:rx=3:baudrate=0x12c:stop_bits=2:format=dec", problem);
    const auto checked = checkDecoderSetting(*parsed, INSTALLED, problem);
    ASSERT_TRUE(checked) << problem;
    // The first decoder of the first stack. Its assignments keep the order in which they were
    // typed: rx, baudrate, stop_bits, format.
    const std::vector<CheckedAssignment>& a = (*checked)[0][0].assignments;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_TRUE(a[0].isChannel);
    EXPECT_EQ(a[0].channel, 3);
    EXPECT_EQ(a[1].kind, OptionKind::Integer);
    // Whole numbers may be typed in hexadecimal: 0x12c is 256 + 32 + 12 = 300.
    EXPECT_EQ(a[1].integer, 300);
    // The option's declared kind decides, not the look of the text: 2 has no decimal point and
    // still becomes a real number.
    EXPECT_EQ(a[2].kind, OptionKind::Real);
    EXPECT_DOUBLE_EQ(a[2].real, 2.0);
    EXPECT_EQ(a[3].text, "dec");
}

TEST(DecoderSettingCheck, EachKindOfBadPartIsNamed) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // A channel must already be a number from 0 to 4 here, so ch3 is refused although it names a
    // channel elsewhere. The first decoder of a stack must take logic, and one after '>' must take
    // what the decoder before it gives: i2c feeds eeprom24xx, uart does not. The last case shows
    // that a good first stack does not hide a fault in the second.
    const Case cases[] = {
        {"usart:rx=3", "no decoder is called 'usart'"},
        {"uart:rxd=3", "uart: no channel or option 'rxd'"},
        {"uart:rx=5", "uart: channel rx=5 is not one of 0..4"},
        {"uart:rx=-1", "uart: channel rx=-1 is not one of 0..4"},
        {"uart:rx=ch3", "uart: channel rx=ch3 is not one of 0..4"},
        {"spi:mosi=1", "spi: channel clk is required (clk=0..4)"},
        {"i2c:scl=0", "i2c: channel sda is required (sda=0..4)"},
        {"uart:rx=3:baudrate=fast", "uart: baudrate takes a whole number, not 'fast'"},
        {"uart:rx=3:stop_bits=one", "uart: stop_bits takes a number, not 'one'"},
        {"uart:rx=3:format=octal", "uart: format is one of ascii, dec, hex, not 'octal'"},
        {"uart:rx=3:num_data_bits=10", "uart: num_data_bits is one of 5, 6, 7, 8, 9, not '10'"},
        {"eeprom24xx", "eeprom24xx does not decode logic lines: stack it with '>' on a decoder giving i2c"},
        {"uart:rx=3>eeprom24xx", "eeprom24xx takes i2c, which uart does not give"},
        {"i2c:scl=0:sda=1>eeprom24xx:chip=big", "eeprom24xx: chip is one of generic, microchip_24lc02b, not 'big'"},
        {"uart:rx=3,spi", "spi: channel clk is required (clk=0..4)"},
    };
    for (const Case& c : cases) EXPECT_EQ(checkProblem(c.text), c.problem) << c.text;
}

}  // namespace
}  // namespace zap

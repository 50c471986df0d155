/*
 * Pins down how one sample is put into words: its sixteen bits in groups of four, then the whole
 * row of clock, time, hex data and bits, then the numbers behind the row. The row tests pass
 * sample indexes and expect clocks counted from sample 4094, so layout and arithmetic are checked
 * together.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "views/sample_row.h"

namespace zap {
namespace {

// Microseconds a sample. Rows show milliseconds: sample 4082 has clock -12, and -12 * 167.71489 /
// 1000 gives -2.013.
constexpr float START_UP_PERIOD = 167.71489f;

TEST(SampleBitsText, GroupsSixteenBitsInFours) {
    struct Case {
        std::uint16_t word;
        const char* text;
    } const cases[] = {
        {0x0000, "0000 0000 0000 0000"}, {0x0013, "0000 0000 0001 0011"}, {0x8001, "1000 0000 0000 0001"},
        {0xFFFF, "1111 1111 1111 1111"}, {0x1248, "0001 0010 0100 1000"}, {0xA5C3, "1010 0101 1100 0011"},
    };
    for (const Case& c : cases) {
        std::array<char, SAMPLE_BITS_TEXT_SIZE> buffer;
        // Filled with a non-zero character so that the terminator must come from the call; a
        // zeroed buffer would hide its absence.
        buffer.fill('#');
        EXPECT_EQ(sampleBitsText(c.word, buffer), buffer.data());
        EXPECT_STREQ(buffer.data(), c.text) << std::hex << c.word;
    }
}

TEST(SampleRowText, ClockTimeDataAndBitsInFixedColumns) {
    struct Case {
        int index;
        std::uint16_t word;
        float period;
        const char* text;
    } const cases[] = {
        {4094, 0x001f, START_UP_PERIOD, "   +0     +0.000     001f   0000 0000 0001 1111"},
        {4082, 0x0019, START_UP_PERIOD, "  -12     -2.013     0019   0000 0000 0001 1001"},
        {4095, 0x0013, START_UP_PERIOD, "   +1     +0.168     0013   0000 0000 0001 0011"},
        {0, 0x0000, START_UP_PERIOD, "-4094   -686.625     0000   0000 0000 0000 0000"},
        {8191, 0xffff, START_UP_PERIOD, "+4097   +687.128     ffff   1111 1111 1111 1111"},
        // Without a period the time is a zero that keeps the clock's sign.
        {4000, 0x0001, 0.0f, "  -94     -0.000     0001   0000 0000 0000 0001"},
    };
    for (const Case& c : cases) {
        std::array<char, SAMPLE_ROW_TEXT_SIZE> buffer{};
        EXPECT_STREQ(sampleRowText(c.index, c.word, c.period, buffer), c.text) << c.index;
        EXPECT_EQ(std::string(buffer.data()).size(), 47u);
    }
}

TEST(SampleRowText, HugePeriodWidensTheTimeWithoutCuttingTheRow) {
    std::array<char, SAMPLE_ROW_TEXT_SIZE> buffer{};
    // The time is about 1.2e39, beyond float but not double. Its width is left open; the 31
    // characters after it must survive whole.
    const std::string row = sampleRowText(8191, 0x0003, 3.0e38f, buffer);
    EXPECT_EQ(row.substr(0, 5), "+4097");
    EXPECT_EQ(row.substr(row.size() - 31), "     0003   0000 0000 0000 0011");
}

TEST(SampleRow, TimeUsesTheSinglePrecisionPeriodInDouble) {
    const SampleRow row = sampleRow(4082, 0x19, START_UP_PERIOD);
    EXPECT_EQ(row.clock, -12);
    EXPECT_EQ(row.data, 0x19);
    EXPECT_DOUBLE_EQ(row.time, -12.0 * static_cast<double>(START_UP_PERIOD) / 1000.0);
}

}  // namespace
}  // namespace zap

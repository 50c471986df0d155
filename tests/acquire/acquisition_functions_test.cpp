/*
 * Checks the acquisition's conversions by calling them directly, with no timer, port or console.
 * Tables pair raw inputs with expected results for the trigger bytes, the sample words, the timer
 * counts and the first valid index; the last test unrolls a whole ring whose contents are known.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/trigger.h"

namespace zap {
namespace {

TEST(TriggerBytesTest, PatternAndDontCareInRawStatusForm) {
    struct Case {
        std::uint16_t pattern, dontCare;
        std::uint8_t mask, value;
    };
    // Channel k sits at status bit k + 3, and bit 7 is inverted. Pattern 0x05 with no don't-care
    // shifts to 0x28, and channel 4 = 0 then sets bit 7, giving 0xA8.
    constexpr Case cases[] = {
        {0x00FF, 0x00FF, 0x00, 0x00},  // start-up: every channel don't-care
        {0x0001, 0x001E, 0x08, 0x08},  // channel 0 = 1
        {0x0000, 0x001E, 0x08, 0x00},  // channel 0 = 0
        {0x0010, 0x000F, 0x80, 0x00},  // channel 4 = 1 reads as status bit 7 = 0
        {0x0000, 0x000F, 0x80, 0x80},  // channel 4 = 0 reads as bit 7 = 1
        {0x0004, 0x001B, 0x20, 0x20},  // channel 2 = 1
        {0x0000, 0x0000, 0xF8, 0x80},  // all five 0
        {0x001F, 0x0000, 0xF8, 0x78},  // all five 1
        {0x00E5, 0x00E0, 0xF8, 0xA8},  // bits 5-7 take no part: as 0x05 / 0x00
        {0x0005, 0x0000, 0xF8, 0xA8},
        {0xFF15, 0xFF0A, 0xA8, 0x28},  // nor do the high bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pattern << " " << c.dontCare);
        const std::uint8_t mask = triggerMaskByteFor(c.dontCare);
        EXPECT_EQ(mask, c.mask);
        // The value takes the mask just computed, so don't-care bits must come out as 0 in it.
        EXPECT_EQ(triggerValueByteFor(c.pattern, mask), c.value);
    }
}

TEST(SampleWordTest, ChannelsFromStatusBits3To7WithBusyTurnedBack) {
    struct Case {
        std::uint8_t status;
        std::uint16_t word;
    };
    // Bits 0 to 2 drop out, so 0x07 reads as 0x00 does. 0xFF turns to 0x7F and shifts down to
    // 0x0F.
    constexpr Case cases[] = {
        {0x00, 0x10}, {0x07, 0x10}, {0x08, 0x11}, {0x10, 0x12}, {0x20, 0x14},
        {0x40, 0x18}, {0x80, 0x00}, {0xFF, 0x0F}, {0x7F, 0x1F}, {0x87, 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleWordFor(c.status), c.word) << int(c.status);
    for (int b = 0; b < 256; ++b) EXPECT_LE(sampleWordFor(static_cast<std::uint8_t>(b)), 31);
}

TEST(TimerCountTest, MultipliersByClockCode) {
    struct Case {
        std::uint16_t divisor;
        int code;
        std::uint32_t count;
    };
    // Codes 7 down to 3 multiply by 1, 2, 4, 8 and 16, and others leave the divisor as it is. 4096
    // * 16 = 65536 must come back whole, not wrapped to 16 bits.
    constexpr Case cases[] = {
        {200, 7, 200},     {200, 6, 400},     {200, 5, 800},     {200, 4, 1600},  {200, 3, 3200},
        {200, 0, 200},     {200, 9, 200},     {200, -1, 200},    {0, 3, 0},       {4096, 3, 65536},
        {4097, 3, 65552},  {8192, 4, 65536},  {16384, 5, 65536}, {32768, 6, 65536}, {65535, 7, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(timerCountFor(c.divisor, c.code), c.count) << c.divisor << " " << c.code;
}

TEST(UnrollTest, FirstIndexByRingIndexAndWrap) {
    struct Case {
        std::uint16_t ringIndex;
        bool wrapped;
        std::int16_t firstIndex;
    };
    // Before a wrap the index is 8191 - ringIndex, so 4097 stored bytes begin at 4094 and none
    // gives 8191, past the last valid entry.
    constexpr Case cases[] = {
        {4097, false, 4094}, {8190, false, 1}, {8191, false, 0}, {0, false, 8191},
        {0, true, 1},        {5, true, 1},     {4097, true, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(firstIndexAfterCapture(c.ringIndex, c.wrapped), c.firstIndex) << c.ringIndex;
}

TEST(UnrollTest, NewestByteLandsAt8190AndTheOneAfterIt8191) {
    for (const std::uint16_t ringIndex : std::initializer_list<std::uint16_t>{0, 1, 4097, 8191}) {
        SCOPED_TRACE(ringIndex);
        std::array<std::uint8_t, RING_SIZE> ring{};
        // Each position's byte names it: channel bits from the position's low 5 bits.
        for (int i = 0; i < RING_SIZE; ++i) ring[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i & 0x1F) << 3);
        std::array<std::uint16_t, RING_SIZE> samples{};
        // A value no sample word can have, so an entry left unwritten fails the check below.
        samples.fill(0xFFFF);
        unrollRing(ring, ringIndex, samples);
        for (const std::uint16_t word : samples) ASSERT_LE(word, 31);
        // ringIndex is the next position to write, so the newest byte is one before it; adding
        // RING_SIZE makes 0 lead to 8191.
        const int newest = (ringIndex + RING_SIZE - 1) % RING_SIZE;
        EXPECT_EQ(samples[8190], sampleWordFor(ring[static_cast<std::size_t>(newest)]));
        EXPECT_EQ(samples[8191], sampleWordFor(ring[ringIndex]));
    }
}

}  // namespace
}  // namespace zap

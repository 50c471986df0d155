/*
 * Checks a simulated set of signals that is a pure function of time and repeats with a fixed
 * period. First the line levels are compared at chosen instants, then their packing into a status
 * byte. Finally the byte is sampled at a steady rate, split back into lines and run through the
 * serial and SPI decoders, which must recover the text and words that were sent.
 */
#include "platform/pc/signal_simulator.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/pc.h"
#include "platform/pc/serial_decoder.h"

namespace zap {
namespace {

constexpr std::int64_t US = 1'000;
constexpr std::int64_t MS = 1'000'000;
// The division drops a third of a nanosecond per bit. Ten bits give 33,333,330 while the true byte
// boundary is at 33,333,333.3, which is why the case just after it adds 10 ns.
constexpr std::int64_t BIT = 1'000'000'000 / SIMULATOR_BAUD;  // 3,333,333 ns

// The SPI cases follow from cells of 2 ms starting at 401 ms, with the clock low in the first half
// and high in the second. Cell 1 runs from 403 to 405 ms, so 404.5 ms finds SCK high and MOSI at
// bit 14.
struct LinesCase {
    const char* what;
    std::int64_t t;
    SimulatorLines lines;  // sck, mosi, chipSelect, serial, frame
};

// 'H' is 0x48 = 0100 1000, sent 0,0,0,1,0,0,1,0 after the start bit;
// 0x5AC3 is 0101 1010 1100 0011.
constexpr LinesCase LINES_CASES[] = {
    {"start bit of 'H'", 1 * MS, {false, false, true, false, true}},
    {"'H' bit 0", BIT + BIT / 2, {false, false, true, false, true}},
    {"'H' bit 3", 4 * BIT + BIT / 2, {false, false, true, true, true}},
    {"'H' bit 6", 7 * BIT + BIT / 2, {false, false, true, true, true}},
    {"'H' stop bit", 9 * BIT + BIT / 2, {false, false, true, true, true}},
    {"start bit of 'E' just after the byte boundary", 10 * BIT + 10, {false, false, true, false, true}},
    {"last stop bit, '\\n'", 109 * BIT + BIT / 2, {false, false, true, true, false}},
    {"idle after the message", 366'700 * US, {false, false, true, true, false}},
    // 0.25 s falls in bit 4 of 'A' (0x41), a 0.
    {"BUSY still high just before 0.25", 250 * MS - 1, {false, false, true, false, true}},
    {"BUSY low from 0.25", 250 * MS, {false, false, true, false, false}},
    {"CS# high just before 0.400", 400 * MS - 1, {false, false, true, true, false}},
    {"CS# low from 0.400, before the first cell", 400 * MS, {false, false, false, true, false}},
    {"cell 0 first half: SCK low, MOSI bit 15 = 0", 401 * MS + 500 * US, {false, false, false, true, false}},
    {"cell 1 second half: SCK high, MOSI bit 14 = 1", 404 * MS + 500 * US, {true, true, false, true, false}},
    {"cell 8 first half: SCK low, MOSI bit 7 = 1", 417 * MS + 100 * US, {false, true, false, true, false}},
    {"cell 15 second half: SCK high, MOSI bit 0 = 1", 432 * MS + 999 * US, {true, true, false, true, false}},
    {"after the cells, CS# still low", 433 * MS, {false, false, false, true, false}},
    {"CS# high again at 0.434", 434 * MS, {false, false, true, true, false}},
    {"one period later it repeats", SIMULATOR_PERIOD_NS + 404 * MS + 500 * US, {true, true, false, true, false}},
    {"before the start it is periodic too", -SIMULATOR_PERIOD_NS + 1 * MS, {false, false, true, false, true}},
};

TEST(SignalSimulatorTest, LinesAtChosenTimes) {
    for (const LinesCase& c : LINES_CASES) {
        SCOPED_TRACE(c.what);
        const SimulatorLines l = simulatorLinesAt(c.t);
        EXPECT_EQ(l.sck, c.lines.sck);
        EXPECT_EQ(l.mosi, c.lines.mosi);
        EXPECT_EQ(l.chipSelect, c.lines.chipSelect);
        EXPECT_EQ(l.serial, c.lines.serial);
        EXPECT_EQ(l.frame, c.lines.frame);
    }
}

// From bit 3 upwards the order is SCK, MOSI, CS#, serial, BUSY. The three low bits read as 1 in
// all three samples.
TEST(SignalSimulatorTest, StatusByteCarriesChannelsInBits3To7WithBusyInverted) {
    // Serial start bit, BUSY high (reads 0), CS# high: 0010 0111.
    EXPECT_EQ(simulatorStatusByte(1 * MS), 0x27);
    // Idle serial, BUSY low (reads 1), CS# high: 1110 0111.
    EXPECT_EQ(simulatorStatusByte(450 * MS), 0xE7);
    // SCK and MOSI high, CS# low, serial idle, BUSY low: 1101 1111.
    EXPECT_EQ(simulatorStatusByte(404 * MS + 500 * US), 0xDF);
}

std::vector<std::uint8_t> sampleSimulator(double rateHz, double seconds, std::int64_t from) {
    std::vector<std::uint8_t> bytes;
    const auto n = static_cast<std::size_t>(rateHz * seconds);
    for (std::size_t i = 0; i < n; ++i) {
        // Each time is worked out from the index instead of by adding a rounded period, so the
        // error does not grow over the run.
        bytes.push_back(simulatorStatusByte(from + static_cast<std::int64_t>(static_cast<double>(i) * 1e9 / rateHz)));
    }
    return bytes;
}

std::vector<bool> statusBit(const std::vector<std::uint8_t>& bytes, int bit) {
    std::vector<bool> line;
    for (const std::uint8_t b : bytes) line.push_back(((b >> bit) & 1) != 0);
    return line;
}

TEST(SignalSimulatorTest, SampledAtTheDefaultClockTheLinesDecode) {
    const double rate = TIMER_INPUT_HZ / 200;
    // Sampling starts at 123 ms, in the middle of a message, so the decoded text may begin with a
    // fragment. That is why two whole messages are searched for instead of comparing everything.
    const auto bytes = sampleSimulator(rate, 1.5, 123 * MS);
    // At about 5966 samples a second and 300 baud, one bit covers nearly 20 samples.
    EXPECT_NE(testing::decodeSerial(statusBit(bytes, 6), rate / SIMULATOR_BAUD).find("HELLO ZAP\r\nHELLO ZAP\r\n"),
              std::string::npos);
    // An exact comparison works here, because CS# is high at 123 ms and the first word is
    // therefore seen from its beginning.
    EXPECT_EQ(testing::decodeSpi(statusBit(bytes, 3), statusBit(bytes, 4), statusBit(bytes, 5)), "\x5A\xC3\x5A\xC3\x5A\xC3");
}

}  // namespace
}  // namespace zap

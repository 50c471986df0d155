// Many random captures through the data-file codec and the VCD export: each
// decodes to exactly what was encoded, its image encodes again byte for
// byte, and its value change dump reads back as the same samples.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>

#include "export/vcd_writer.h"
#include "files/data_file_codec.h"
#include "support/export_readers.h"

namespace zap {
namespace {

constexpr int CAPTURES = 100000;

// xorshift64*: fast enough that the codec, not the generator, is what runs.
class FastRandom {
public:
    explicit FastRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Any capture a file may hold: every header value in its valid range, the
// free fields and the samples over their whole width.
DataFileContents randomCapture(FastRandom& random) {
    DataFileContents c;
    c.settings.clockRate = clockRateForDivisor(static_cast<std::uint16_t>(1 + random.below(65535)));
    c.settings.clockSelect = static_cast<std::int16_t>(3 + random.below(5));
    const std::uint64_t header = random.next();
    c.settings.triggerPattern = static_cast<std::uint16_t>(header);
    c.settings.triggerDontCare = static_cast<std::uint16_t>(header >> 16);
    c.settings.triggerHoldClocks = static_cast<std::int16_t>(header >> 32);
    const auto firstIndex = static_cast<std::int16_t>(random.below(RING_SIZE));
    const auto lastIndex = static_cast<std::int16_t>(random.below(RING_SIZE));
    // Half the captures as an acquisition makes them, five channel bits.
    const std::uint16_t mask = random.below(2) == 0 ? 0x1F : 0xFFFF;
    std::array<std::uint16_t, RING_SIZE> words{};
    for (std::size_t i = 0; i < words.size(); i += 4) {
        const std::uint64_t bits = random.next();
        for (std::size_t k = 0; k < 4; ++k) words[i + k] = static_cast<std::uint16_t>((bits >> (16 * k)) & mask);
    }
    // A decode derives the period from the rate and clock code.
    c.capture = timerCapture(words, c.settings.clockRate, c.settings.clockSelect);
    c.capture.firstIndex = firstIndex;
    c.capture.lastIndex = lastIndex;
    return c;
}

TEST(DataFileSoak, RandomCapturesSurviveEncodeDecodeAndVcdExport) {
    FastRandom random(0x5A50'D47A'F11EULL);
    std::array<std::uint8_t, DATA_FILE_SIZE> image{};
    std::array<std::uint8_t, DATA_FILE_SIZE> again{};
    const auto start = std::chrono::steady_clock::now();
    int checked = 0;
    std::string vcd;
    std::string error;
    std::size_t vcdBytes = 0;
    for (int n = 0; n < CAPTURES; ++n) {
        const DataFileContents capture = randomCapture(random);
        image.fill(static_cast<std::uint8_t>(n));
        encodeDataFile(capture, image);
        DataFileContents decoded;
        ASSERT_EQ(decodeDataFile(image, decoded), DataFileProblem::None) << "capture " << n;
        ASSERT_TRUE(decoded == capture) << "capture " << n << " decoded differently";
        encodeDataFile(decoded, again);
        ASSERT_TRUE(again == image) << "capture " << n << " encoded differently the second time";
        const Capture& exported = decoded.capture;
        vcd.clear();
        ASSERT_TRUE(VcdWriter().write(exported, vcd, error)) << "capture " << n << ": " << error;
        ASSERT_EQ(testing::vcdDifference(vcd, exported), "") << "capture " << n;
        vcdBytes += vcd.size();
        ++checked;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("data file soak: %d random captures encoded, decoded, encoded again and exported to VCD (%.1f MB) identically "
                "in %.2f s\n",
                checked, static_cast<double>(vcdBytes) / 1e6, seconds);
}

}  // namespace
}  // namespace zap

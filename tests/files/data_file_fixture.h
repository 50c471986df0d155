#pragma once

#include <cstdint>
#include <string>

namespace zap::testing {

// A data file image put together byte by byte, independent of the codec:
// count 200 rate, clock code 5, pattern 0x00A5, don't-care 0x000F, hold 1,
// indexes 17..8190, samples whose high bytes are set, and junk in the
// reserved area that a load must ignore.
inline std::uint16_t fixtureSample(std::size_t i) { return static_cast<std::uint16_t>((i * 0x9E37u) ^ 0x1234u); }

struct DataFileFixture {
    std::string bytes;

    DataFileFixture() {
        const unsigned char header[16] = {
            0x13, 0x61, 0x43, 0x3C,  // 0.011925f, the rate of timer count 200
            0x05, 0x00,              // clockSelect 5
            0xA5, 0x00,              // triggerPattern
            0x0F, 0x00,              // triggerDontCare
            0x01, 0x00,              // triggerHoldClocks
            0x11, 0x00,              // firstIndex 17
            0xFE, 0x1F,              // lastIndex 8190
        };
        bytes.assign(reinterpret_cast<const char*>(header), sizeof header);
        for (int i = 0; i < 496; ++i) bytes.push_back(static_cast<char>(0xC0 + i % 7));
        for (std::size_t i = 0; i < 8192; ++i) {
            const std::uint16_t word = fixtureSample(i);
            bytes.push_back(static_cast<char>(word & 0xFF));
            bytes.push_back(static_cast<char>(word >> 8));
        }
    }

    // The same file as a save writes it: reserved bytes zero.
    std::string saved() const {
        std::string copy = bytes;
        copy.replace(16, 496, std::string(496, '\0'));
        return copy;
    }

    DataFileFixture& setWord(std::size_t offset, std::uint16_t value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>(value >> 8);
        return *this;
    }
    DataFileFixture& setLong(std::size_t offset, std::uint32_t value) {
        setWord(offset, static_cast<std::uint16_t>(value & 0xFFFF));
        return setWord(offset + 2, static_cast<std::uint16_t>(value >> 16));
    }
};

}  // namespace zap::testing

#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zap {

// 640x200 pixels, one bit each, eight to a byte with the leftmost pixel in
// the high bit: the layout of a two-colour display line and of a 1-bit PNG row.
class Framebuffer {
public:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 200;
    static constexpr int BYTES_PER_ROW = WIDTH / 8;

    static constexpr bool contains(int x, int y) { return x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT; }

    // Pixels off the picture read as background.
    bool pixel(int x, int y) const {
        if (!contains(x, y)) return false;
        return (bits_[byteIndex(x, y)] & bitMask(x)) != 0;
    }
    // Writes off the picture are dropped.
    void setPixel(int x, int y, bool on) {
        if (!contains(x, y)) return;
        if (on) bits_[byteIndex(x, y)] |= bitMask(x);
        else bits_[byteIndex(x, y)] &= static_cast<std::uint8_t>(~bitMask(x));
    }
    void togglePixel(int x, int y) {
        if (contains(x, y)) bits_[byteIndex(x, y)] ^= bitMask(x);
    }
    void clear() { bits_.fill(0); }

    std::span<const std::uint8_t, BYTES_PER_ROW> row(int y) const {
        return std::span<const std::uint8_t, BYTES_PER_ROW>(bits_.data() + static_cast<std::size_t>(y) * BYTES_PER_ROW,
                                                            BYTES_PER_ROW);
    }
    const std::array<std::uint8_t, BYTES_PER_ROW * HEIGHT>& bytes() const { return bits_; }

    bool operator==(const Framebuffer&) const = default;

private:
    static constexpr std::size_t byteIndex(int x, int y) {
        return static_cast<std::size_t>(y) * BYTES_PER_ROW + static_cast<std::size_t>(x / 8);
    }
    static constexpr std::uint8_t bitMask(int x) { return static_cast<std::uint8_t>(0x80u >> (x % 8)); }

    std::array<std::uint8_t, BYTES_PER_ROW * HEIGHT> bits_{};
};

}  // namespace zap

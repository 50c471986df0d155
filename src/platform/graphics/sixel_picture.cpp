#include "platform/graphics/sixel_picture.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zap {

namespace {

constexpr int SIXEL_BAND = 6;
// Runs this long or longer are sent as a repeat ("!count" and the sixel).
constexpr int MIN_REPEAT = 4;

void appendRun(std::string& out, char sixel, int count) {
    if (count >= MIN_REPEAT) {
        char text[16] = {'!'};
        const auto end = std::to_chars(text + 1, text + sizeof text, count).ptr;
        out.append(text, end);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Sends the sixels bits(0) .. bits(length - 1) of one band, runs as repeats.
template <typename Bits>
void appendSixels(std::string& out, int length, Bits bits) {
    char previous = 0;
    int count = 0;
    for (int x = 0; x < length; ++x) {
        const char sixel = static_cast<char>('?' + bits(x));
        if (sixel == previous) {
            ++count;
            continue;
        }
        appendRun(out, previous, count);
        previous = sixel;
        count = 1;
    }
    appendRun(out, previous, count);
}

// Pixel (x, y) of a width x height picture of the framebuffer: lit when any
// framebuffer pixel it covers is lit, so no one-pixel line is lost when it
// is smaller.
bool scaledPixel(const Framebuffer& pixels, int x, int y, int width, int height) {
    if (width == Framebuffer::WIDTH && height == Framebuffer::HEIGHT) return pixels.pixel(x, y);
    const int left = x * Framebuffer::WIDTH / width;
    const int right = std::max((x + 1) * Framebuffer::WIDTH / width, left + 1);
    const int top = y * Framebuffer::HEIGHT / height;
    const int bottom = std::max((y + 1) * Framebuffer::HEIGHT / height, top + 1);
    for (int sy = top; sy < bottom; ++sy)
        for (int sx = left; sx < right; ++sx)
            if (pixels.pixel(sx, sy)) return true;
    return false;
}

void appendBandColour(std::string& out, const Framebuffer& pixels, int top, bool lit, int width, int height) {
    appendSixels(out, width, [&](int x) {
        int bits = 0;
        for (int dy = 0; dy < SIXEL_BAND && top + dy < height; ++dy)
            if (scaledPixel(pixels, x, top + dy, width, height) == lit) bits |= 1 << dy;
        return bits;
    });
}

}  // namespace

std::string sixelPicture(const Framebuffer& pixels) { return sixelPicture(pixels, Framebuffer::WIDTH, Framebuffer::HEIGHT); }

std::string sixelPicture(const Framebuffer& pixels, int width, int height) {
    width = std::clamp(width, 1, Framebuffer::WIDTH);
    height = std::clamp(height, 1, Framebuffer::HEIGHT);
    // Positions not painted keep their colour (P2 = 1); the raster
    // attributes make the pixels square and give the image's size; then the
    // two colour registers in RGB percent.
    char header[64];
    std::snprintf(header, sizeof header, "\x1bP0;1;0q\"1;1;%d;%d#0;2;0;0;0#1;2;100;100;100", width, height);
    std::string out = header;
    for (int top = 0; top < height; top += SIXEL_BAND) {
        out += "#0";
        appendBandColour(out, pixels, top, false, width, height);
        out += "$#1";
        appendBandColour(out, pixels, top, true, width, height);
        if (top + SIXEL_BAND < height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace zap

namespace zap {

const SixelColour SIXEL_INKS[INK_COUNT] = {
    {0, 0, 0},      // background
    {20, 90, 20},   // channel 0
    {95, 85, 15},   // channel 1
    {20, 80, 95},   // channel 2
    {90, 35, 90},   // channel 3
    {45, 55, 100},  // channel 4
    {80, 80, 80},   // text and ruler
    {100, 20, 20},  // cursor
    {100, 100, 100},// marker
    {100, 60, 0},   // trigger
};

std::string sixelInkPicture(const InkPicture& picture, int left, int right, int top, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture.width());
    bottom = std::min(bottom, picture.height());
    const int width = right - left;
    const int height = bottom - top;
    std::string out;
    if (width <= 0 || height <= 0) return out;
    char text[64];
    std::snprintf(text, sizeof text, "\x1bP0;1;0q\"1;1;%d;%d", width, height);
    out += text;
    for (int ink = 0; ink < INK_COUNT; ++ink) {
        std::snprintf(text, sizeof text, "#%d;2;%d;%d;%d", ink, SIXEL_INKS[ink].red, SIXEL_INKS[ink].green,
                      SIXEL_INKS[ink].blue);
        out += text;
    }
    // Sixel bits of each ink but the background, which takes what the others leave.
    const auto rowLength = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> bits(INK_COUNT * rowLength);
    std::vector<std::uint8_t> inked(static_cast<std::size_t>(width));
    // Sends a row of sixels and clears it for the next band.
    auto appendRow = [&](std::uint8_t* row, int length) {
        appendSixels(out, length, [row](int x) {
            const std::uint8_t sent = row[x];
            row[x] = 0;
            return sent;
        });
    };
    std::vector<std::uint8_t> background(static_cast<std::size_t>(width));
    for (int bandTop = top; bandTop < bottom; bandTop += SIXEL_BAND) {
        bool used[INK_COUNT] = {};
        const int bandRows = std::min(SIXEL_BAND, bottom - bandTop);
        for (int dy = 0; dy < bandRows; ++dy) {
            const Ink* row = picture.row(bandTop + dy) + left;
            const auto bit = static_cast<std::uint8_t>(1 << dy);
            // By runs of one ink, which the traces and the background mostly are.
            for (int x = 0; x < width;) {
                const Ink ink = row[x];
                int end = x + 1;
                while (end < width && row[end] == ink) ++end;
                if (ink != Ink::Background) {
                    std::uint8_t* inkBits = bits.data() + static_cast<std::size_t>(ink) * rowLength;
                    for (int k = x; k < end; ++k) {
                        inkBits[k] |= bit;
                        inked[static_cast<std::size_t>(k)] |= bit;
                    }
                    used[static_cast<std::size_t>(ink)] = true;
                }
                x = end;
            }
        }
        const auto full = static_cast<std::uint8_t>((1 << bandRows) - 1);
        for (std::size_t x = 0; x < inked.size(); ++x) {
            background[x] = static_cast<std::uint8_t>(full & ~inked[x]);
            inked[x] = 0;
        }
        out += "#0";
        appendRow(background.data(), width);
        for (int ink = 1; ink < INK_COUNT; ++ink) {
            if (!used[ink]) continue;
            std::snprintf(text, sizeof text, "$#%d", ink);
            out += text;
            std::uint8_t* row = bits.data() + static_cast<std::size_t>(ink) * rowLength;
            // Trailing blank sixels need not be sent.
            int end = width;
            while (end > 0 && row[end - 1] == 0) --end;
            appendRow(row, end);
        }
        if (bandTop + SIXEL_BAND < bottom) out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace zap

#include "platform/graphics/sixel_picture.h"

#include <cstdio>

namespace zap {

namespace {

constexpr int SIXEL_BAND = 6;
// Runs this long or longer are sent as a repeat ("!count" and the sixel).
constexpr int MIN_REPEAT = 4;

void appendRun(std::string& out, char sixel, int count) {
    if (count >= MIN_REPEAT) {
        char text[32];
        std::snprintf(text, sizeof text, "!%d", count);
        out += text;
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

void appendBandColour(std::string& out, const Framebuffer& pixels, int top, bool lit) {
    char previous = 0;
    int count = 0;
    for (int x = 0; x < Framebuffer::WIDTH; ++x) {
        int bits = 0;
        for (int dy = 0; dy < SIXEL_BAND && top + dy < Framebuffer::HEIGHT; ++dy)
            if (pixels.pixel(x, top + dy) == lit) bits |= 1 << dy;
        const char sixel = static_cast<char>('?' + bits);
        if (sixel == previous) {
            ++count;
            continue;
        }
        if (count > 0) appendRun(out, previous, count);
        previous = sixel;
        count = 1;
    }
    appendRun(out, previous, count);
}

}  // namespace

std::string sixelPicture(const Framebuffer& pixels) {
    // Positions not painted keep their colour (P2 = 1); the raster
    // attributes make the pixels square and the image 640x200; then the two
    // colour registers in RGB percent.
    std::string out = "\x1bP0;1;0q\"1;1;640;200#0;2;0;0;0#1;2;100;100;100";
    for (int top = 0; top < Framebuffer::HEIGHT; top += SIXEL_BAND) {
        out += "#0";
        appendBandColour(out, pixels, top, false);
        out += "$#1";
        appendBandColour(out, pixels, top, true);
        if (top + SIXEL_BAND < Framebuffer::HEIGHT) out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace zap

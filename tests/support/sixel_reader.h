#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zap::testing {

struct SixelRaster {
    int width = 0;
    int height = 0;
};

// Reads the first Sixel image in text the way a terminal paints it: paint(x,
// y, colour) for every dot set, colour being the register selected last.
// raster(size) is called when the raster attributes give the image's size.
template <typename Raster, typename Paint>
void readSixel(const std::string& text, Raster raster, Paint paint) {
    const std::size_t begin = text.find('q');
    const std::size_t end = text.find("\x1b\\", begin);
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (begin == std::string::npos || end == std::string::npos) return;
    std::size_t i = begin + 1;
    auto number = [&]() {
        int n = 0;
        while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) n = n * 10 + (text[i++] - '0');
        return n;
    };
    auto skipParameters = [&]() {
        while (i < end && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ';')) ++i;
    };
    int colour = 0;
    int x = 0;
    int top = 0;
    while (i < end) {
        const char c = text[i];
        if (c == '"') {  // raster attributes: aspect numerator;denominator;width;height
            ++i;
            number();
            ++i;
            number();
            ++i;
            SixelRaster size;
            size.width = number();
            ++i;
            size.height = number();
            raster(size);
            skipParameters();
        } else if (c == '#') {
            ++i;
            colour = number();
            if (i < end && text[i] == ';') skipParameters();  // a colour definition, not a selection
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            top += 6;
            ++i;
        } else {
            int repeat = 1;
            if (c == '!') {
                ++i;
                repeat = number();
            }
            const int bits = text[i++] - '?';
            EXPECT_GE(bits, 0);
            EXPECT_LT(bits, 64);
            for (int r = 0; r < repeat; ++r, ++x)
                for (int dy = 0; dy < 6; ++dy)
                    if ((bits & (1 << dy)) != 0) paint(x, top + dy, colour);
        }
    }
}

}  // namespace zap::testing

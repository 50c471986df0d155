#pragma once

#include <utility>
#include <vector>

#include "platform/graphics/framebuffer.h"

namespace zap::testing {

using Pixel = std::pair<int, int>;

// Every lit pixel, row by row from the top-left.
inline std::vector<Pixel> litPixels(const Framebuffer& pixels) {
    std::vector<Pixel> lit;
    for (int y = 0; y < Framebuffer::HEIGHT; ++y)
        for (int x = 0; x < Framebuffer::WIDTH; ++x)
            if (pixels.pixel(x, y)) lit.emplace_back(x, y);
    return lit;
}

}  // namespace zap::testing

#pragma once

#include "platform/console/console_driver.h"

namespace zap {

// The largest Sixel image a terminal draws, in pixels. A terminal drops an
// image larger than this (xterm shows nothing of it), so bigger pictures
// go out as several images that each fit.
struct SixelLimit {
    int width = DEFAULT_SIXEL_LIMIT;
    int height = DEFAULT_SIXEL_LIMIT;
    bool operator==(const SixelLimit&) const = default;
};

// The terminal's limit, or xterm's default where what it holds is no size.
SixelLimit sixelLimitOf(const PictureCaps& caps);

}  // namespace zap

/*
 * Picks a terminal's Sixel limit; one side without a size discards both.
 */
#include "platform/graphics/sixel_limit.h"

namespace zap {

SixelLimit sixelLimitOf(const PictureCaps& caps) {
    if (caps.sixelLimitWidth <= 0 || caps.sixelLimitHeight <= 0) return {};
    return {caps.sixelLimitWidth, caps.sixelLimitHeight};
}

}  // namespace zap

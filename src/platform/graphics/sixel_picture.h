#pragma once

#include <string>

#include "platform/graphics/framebuffer.h"

namespace zap {

// The whole picture as one Sixel image, pixel for pixel: lit pixels white,
// the rest black, both painted so that it covers whatever was there.
std::string sixelPicture(const Framebuffer& pixels);

}  // namespace zap

#pragma once

#include <string>

#include "platform/graphics/framebuffer.h"

namespace zap {

// The whole picture as one Sixel image, pixel for pixel: lit pixels white,
// the rest black, both painted so that it covers whatever was there.
std::string sixelPicture(const Framebuffer& pixels);
// The picture shrunk to width x height (each kept within 1 and 640x200), a
// pixel lit when any pixel it covers is.
std::string sixelPicture(const Framebuffer& pixels, int width, int height);

}  // namespace zap

#include "platform/graphics/wide_scene.h"

namespace zap {

// Percent red, green, blue of each ink in a Sixel image.
struct SixelColour {
    int red, green, blue;
};
extern const SixelColour SIXEL_INKS[INK_COUNT];

// The pixels [left, right) x [top, bottom) of picture, cut to the picture,
// as one Sixel image with our palette, every pixel painted.
std::string sixelInkPicture(const InkPicture& picture, int left, int right, int top, int bottom);

}  // namespace zap

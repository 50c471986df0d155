#pragma once

#include <string>

#include "platform/graphics/framebuffer.h"

namespace zap {

enum class PngDepth { OneBit, EightBit };

struct PngOptions {
    PngDepth depth = PngDepth::OneBit;
    // Dark traces on white, for paper; otherwise white on black as on screen.
    bool invert = false;
};

// The framebuffer as a 640x200 greyscale PNG; empty if it cannot be encoded.
std::string encodeFramebufferPng(const Framebuffer& pixels, PngOptions options = {});

}  // namespace zap

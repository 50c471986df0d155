#pragma once

#include <string>
#include <vector>

#include "platform/graphics/framebuffer.h"

namespace zap {

enum class WriteMode { Copy, Xor };

// Text written by drawText, remembered so that a presenter can show it as
// real characters at any scale: the characters that still stand where they
// were drawn, with the top-left corner of the first one.
struct TextRun {
    int x = 0;
    int y = 0;
    std::string text;

    bool operator==(const TextRun&) const = default;
};

// The framebuffer with the drawing primitives of the graphics layer. Every
// primitive clips to the picture, whatever coordinates it is given.
class GraphicsCanvas {
public:
    static constexpr int GLYPH_SIZE = 8;

    const Framebuffer& pixels() const { return pixels_; }
    // Text runs in drawing order; later ones lie on top.
    const std::vector<TextRun>& textRuns() const { return runs_; }

    void clear();
    // A straight line with both end points in the drawing colour, each of
    // its pixels set (Copy) or inverted once (Xor). The same pixels are
    // drawn whichever end comes first.
    void drawLine(int x1, int y1, int x2, int y2, WriteMode mode);
    // The rectangle, corners included, filled with one colour; any text
    // characters it touches are gone.
    void fillBar(int left, int top, int right, int bottom, bool colour);
    // Glyph pixels are set, the rest of each 8x8 cell is left as it was.
    void drawText(int x, int y, const char* text);

private:
    void removeTextWithin(int left, int top, int right, int bottom);

    Framebuffer pixels_;
    std::vector<TextRun> runs_;
};

}  // namespace zap

/*
 * Draws lines, bars and 8x8 text into the one-bit framebuffer and keeps a parallel list of text
 * runs for presenters that show real characters. Lines are walked along their longer axis in
 * 64-bit arithmetic and clipped before a pixel is touched. Bars and new text first cut the
 * characters they touch out of the list, so remembered characters never overlap. Lines change
 * pixels only and leave the list as it is.
 */
#include "platform/graphics/graphics_canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/graphics/font8x8.h"
#include "platform/graphics/integer_division.h"

namespace zap {

namespace {

// Wide enough for 2 * |dx| * |dy| with any two int end points.
using Wide = __int128;

// Xor inverts, so drawing the same line a second time restores the pixels beneath it.
void plot(Framebuffer& pixels, int x, int y, WriteMode mode) {
    if (mode == WriteMode::Xor) pixels.togglePixel(x, y);
    else pixels.setPixel(x, y, true);
}

// The midpoint rule: at step i along the major axis the minor coordinate
// moves by round(i * minor / major), halves rounding away from the start.
// Only the steps that fall inside the picture's extent on the major axis are
// walked, so a line given huge coordinates costs no more than one across
// the picture.
template <typename Plot>
void walkLine(std::int64_t major1, std::int64_t minor1, std::int64_t major2, std::int64_t minor2, std::int64_t majorLimit,
              Plot plotAt) {
    // Walking in ascending order from the same end makes rounding, and so the pixels, independent
    // of the order of the end points.
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const std::int64_t span = major2 - major1;
    const std::int64_t rise = minor2 > minor1 ? minor2 - minor1 : minor1 - minor2;
    const int direction = minor2 >= minor1 ? 1 : -1;
    // A start at -5 gives first = 5, which is coordinate 0. A start at 600 with span 100 and limit
    // 640 gives last = 39, which is coordinate 639. A line wholly outside leaves first above last
    // and draws nothing.
    const std::int64_t first = std::max<std::int64_t>(0, -major1);
    const std::int64_t last = std::min<std::int64_t>(span, majorLimit - 1 - major1);
    for (std::int64_t i = first; i <= last; ++i) {
        std::int64_t offset = 0;
        // Adding span before dividing by 2 * span rounds to nearest: from (0,0) to (4,2) the
        // offsets are 0, 1, 1, 2, 2. A single point has span 0 and must skip the division.
        if (span != 0) offset = static_cast<std::int64_t>((Wide{2} * i * rise + span) / (Wide{2} * span));
        const std::int64_t minor = minor1 + direction * offset;
        plotAt(major1 + i, minor);
    }
}

// Takes 64-bit values so that the test comes before the narrowing to int.
bool onPicture(std::int64_t x, std::int64_t y) {
    return x >= 0 && x < Framebuffer::WIDTH && y >= 0 && y < Framebuffer::HEIGHT;
}

}  // namespace

void GraphicsCanvas::clear() {
    // Both go together, or a presenter would still show characters whose pixels are gone.
    pixels_.clear();
    runs_.clear();
}

void GraphicsCanvas::drawLine(int x1, int y1, int x2, int y2, WriteMode mode) {
    const std::int64_t across = std::int64_t{x2} - x1;
    const std::int64_t down = std::int64_t{y2} - y1;
    // The longer axis is the major one, so the minor coordinate moves by at most one a step and
    // the line has no gaps; a tie goes to x. The differences are 64-bit because two int
    // coordinates can lie further apart than int holds.
    if ((across < 0 ? -across : across) >= (down < 0 ? -down : down)) {
        walkLine(x1, y1, x2, y2, Framebuffer::WIDTH, [&](std::int64_t x, std::int64_t y) {
            // walkLine limits only the major axis, so the minor coordinate can still be off the
            // picture.
            if (onPicture(x, y)) plot(pixels_, static_cast<int>(x), static_cast<int>(y), mode);
        });
    } else {
        // Here y is the major axis: the arguments and the lambda's parameters are swapped
        // together.
        walkLine(y1, x1, y2, x2, Framebuffer::HEIGHT, [&](std::int64_t y, std::int64_t x) {
            if (onPicture(x, y)) plot(pixels_, static_cast<int>(x), static_cast<int>(y), mode);
        });
    }
}

void GraphicsCanvas::fillBar(int left, int top, int right, int bottom, bool colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Leaving early for a bar wholly outside guarantees that the corners are still in order after
    // clamping.
    if (right < 0 || bottom < 0 || left >= Framebuffer::WIDTH || top >= Framebuffer::HEIGHT) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Framebuffer::WIDTH - 1);
    bottom = std::min(bottom, Framebuffer::HEIGHT - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) pixels_.setPixel(x, y, colour);
    removeTextWithin(left, top, right, bottom);
}

void GraphicsCanvas::drawText(int x, int y, const char* text) {
    if (text == nullptr) return;
    const std::size_t length = std::strlen(text);
    for (std::size_t k = 0; k < length; ++k) {
        const std::int64_t cellX = std::int64_t{x} + static_cast<std::int64_t>(k) * GLYPH_SIZE;
        // Later characters lie further right, so the loop can stop here, whereas one that is off
        // the left edge is only skipped.
        if (cellX >= Framebuffer::WIDTH) break;
        if (cellX + GLYPH_SIZE <= 0) continue;
        const Glyph& glyph = fontGlyph(text[k]);
        for (int row = 0; row < GLYPH_SIZE; ++row)
            for (int column = 0; column < GLYPH_SIZE; ++column)
                if ((glyph[static_cast<std::size_t>(row)] & (0x80u >> column)) != 0)
                    pixels_.setPixel(static_cast<int>(cellX + column), static_cast<int>(std::int64_t{y} + row), true);
    }

    // Only characters whose whole cell is on the picture are remembered as
    // text; a character cut by an edge shows as the pixels that are left.
    if (y < 0 || std::int64_t{y} + GLYPH_SIZE > Framebuffer::HEIGHT) return;
    // Rounds up to the first character that is wholly on the picture: x = -12 gives (12 + 7) / 8 =
    // 2, and character 2 starts at 4. Character 1, from -4 to 3, is drawn in part but not
    // remembered.
    std::int64_t first = 0;
    if (x < 0) first = (-std::int64_t{x} + GLYPH_SIZE - 1) / GLYPH_SIZE;
    // At x = 600 five characters fit. Beyond the right edge this is zero or negative, which puts
    // last below first.
    const std::int64_t fitting = (Framebuffer::WIDTH - std::int64_t{x}) / GLYPH_SIZE;
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(length), fitting) - 1;
    if (first > last) return;
    TextRun run;
    run.x = static_cast<int>(x + first * GLYPH_SIZE);
    run.y = y;
    for (std::int64_t k = first; k <= last; ++k) {
        const char c = text[k];
        // A blank stands in for a byte without a glyph, so that each character's index still gives
        // its cell.
        run.text += hasGlyph(c) ? c : ' ';
    }
    // Must come before the push, or the new run would remove itself.
    removeTextWithin(run.x, run.y, run.x + static_cast<int>(run.text.size()) * GLYPH_SIZE - 1, run.y + GLYPH_SIZE - 1);
    runs_.push_back(std::move(run));
}

// Edits the list only, never the pixels. A character goes when even one pixel column or row of its
// cell is touched, and a run hit in the middle splits in two.
void GraphicsCanvas::removeTextWithin(int left, int top, int right, int bottom) {
    std::vector<TextRun> kept;
    kept.reserve(runs_.size() + 1);
    for (TextRun& run : runs_) {
        const int length = static_cast<int>(run.text.size());
        if (run.y + GLYPH_SIZE - 1 < top || run.y > bottom || length == 0) {
            kept.push_back(std::move(run));
            continue;
        }
        // Character k covers x + 8k to x + 8k + 7.
        const int firstHit = std::max(0, ceilDiv(left - run.x - (GLYPH_SIZE - 1), GLYPH_SIZE));
        // For a run of 5 at x = 16 and a range from 30 to 41, firstHit is 1 and lastHit 3, leaving
        // character 0 at 16 and character 4 at 48. Rounding down matters when the range ends just
        // left of the run: -3 / 8 must give -1, not 0, or the first character would be lost.
        const int lastHit = std::min(length - 1, floorDiv(right - run.x, GLYPH_SIZE));
        if (firstHit > lastHit) {
            kept.push_back(std::move(run));
            continue;
        }
        if (firstHit > 0) kept.push_back(TextRun{run.x, run.y, run.text.substr(0, static_cast<std::size_t>(firstHit))});
        if (lastHit < length - 1)
            kept.push_back(TextRun{run.x + GLYPH_SIZE * (lastHit + 1), run.y,
                                   run.text.substr(static_cast<std::size_t>(lastHit + 1))});
    }
    runs_ = std::move(kept);
}

}  // namespace zap

/*
 * Keeps one shared device behind a set of free drawing calls: the canvas, the presenter that shows
 * it, the drawing settings and the last result. Drawing calls change only the canvas. initgraph
 * hands the presenter to the console through showPicture, and closegraph takes it away again
 * without clearing the canvas. Some failures are stored in the device's result, which graphresult
 * hands over and resets.
 */
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/console/console.h"
#include "platform/graphics/braille_picture.h"
#include "platform/graphics/graphics_presenter.h"

namespace zap {

// The driver is linked in; registering it only proves the caller has it.
struct GraphicsDriverImage {
    char name[4];
};
const GraphicsDriverImage CGA_DRIVER_IMAGE{"CGA"};

namespace {

// Coordinates reach the canvas unscaled, so the two sizes must agree.
static_assert(GRAPHICS_WIDTH == Framebuffer::WIDTH && GRAPHICS_HEIGHT == Framebuffer::HEIGHT);
static_assert(SMALLEST_PICTURE_COLUMNS == 80 && SMALLEST_PICTURE_ROWS == 24, "the too-small message names 80x24");

constexpr int FOREGROUND = 1;

// The presenter keeps a reference to the canvas beside it, so a device must not be copied: the
// copy's presenter would still show the original's canvas.
struct GraphicsDevice {
    GraphicsCanvas canvas;
    GraphicsPresenter presenter{canvas};
    bool open = false;
    int result = GRAPHICS_OK;
    WriteMode writeMode = WriteMode::Copy;
    int fillPattern = SOLID_FILL;
    int fillColour = FOREGROUND;

    void setDefaults() {
        writeMode = WriteMode::Copy;
        fillPattern = SOLID_FILL;
        fillColour = FOREGROUND;
    }
};

GraphicsDevice& device() {
    static GraphicsDevice theDevice;
    return theDevice;
}

// Asks the console anew at each call, so the answer follows the terminal's present size: 80x24
// passes, 79x24 is too small.
int pictureProblem() {
    ConsoleDriver* driver = consoleDriver();
    if (driver == nullptr) return GRAPHICS_NOT_DETECTED;
    const std::optional<PictureCaps> caps = driver->pictureCaps();
    if (!caps) return GRAPHICS_NOT_DETECTED;
    if (caps->columns < SMALLEST_PICTURE_COLUMNS || caps->rows < SMALLEST_PICTURE_ROWS) return GRAPHICS_DISPLAY_TOO_SMALL;
    return GRAPHICS_OK;
}

}  // namespace

// Only the address is compared; the image's content is not read. Success leaves the stored result
// alone, so an earlier error is still there for graphresult.
int registerbgidriver(const void* driverImage) {
    if (driverImage != &CGA_DRIVER_IMAGE) {
        device().result = GRAPHICS_INVALID_DRIVER;
        return GRAPHICS_INVALID_DRIVER;
    }
    return CGA_DRIVER_NUMBER;
}

// All checks come before the first change, so a failed call leaves an open picture open and its
// pixels as they were. Only the first problem found is stored.
void initgraph(std::int16_t* driver, std::int16_t* mode, const char*) {
    GraphicsDevice& d = device();
    if (driver == nullptr || *driver != CGA_DRIVER_NUMBER) {
        d.result = GRAPHICS_INVALID_DRIVER;
        return;
    }
    if (mode == nullptr || *mode != CGA_HIGH_MODE) {
        d.result = GRAPHICS_INVALID_MODE;
        return;
    }
    if (const int problem = pictureProblem(); problem != GRAPHICS_OK) {
        d.result = problem;
        return;
    }
    d.canvas.clear();
    d.setDefaults();
    // Without this, reopening could send just the differences from a frame that the terminal no
    // longer shows.
    d.presenter.forgetFrame();
    d.open = true;
    d.result = GRAPHICS_OK;
    showPicture(&d.presenter);
}

// Reading clears the result: a second call in a row returns GRAPHICS_OK, so a caller that needs
// the code twice must keep it.
int graphresult() {
    const int result = device().result;
    device().result = GRAPHICS_OK;
    return result;
}

const char* grapherrormsg(int code) {
    switch (code) {
        case GRAPHICS_OK: return "No error";
        case GRAPHICS_NOT_INITIALIZED: return "Graphics not initialized (use initgraph)";
        case GRAPHICS_NOT_DETECTED: return "Graphics not detected: no terminal to draw on";
        case GRAPHICS_INVALID_DRIVER: return "Invalid device driver";
        case GRAPHICS_INVALID_MODE: return "Invalid graphics mode for selected driver";
        case GRAPHICS_ERROR: return "Graphics error";
        case GRAPHICS_DISPLAY_TOO_SMALL: return "Terminal too small for graphics: it needs at least 80x24";
        default: return "Unknown graphics error";
    }
}

void closegraph() {
    GraphicsDevice& d = device();
    if (!d.open) return;
    d.open = false;
    // The terminal's picture while graphics is open is the fixed or the wide one.
    showPicture(nullptr);
}

void showFixedPicture() {
    GraphicsDevice& d = device();
    if (!d.open) return;
    d.presenter.forgetFrame();
    showPicture(&d.presenter);
}

// Being open is not enough, since another picture may have taken this one's place; shownPicture
// tells them apart.
std::optional<PicturePixel> fixedPicturePixelAt(int column, int row) {
    GraphicsDevice& d = device();
    ConsoleDriver* driver = consoleDriver();
    if (!d.open || shownPicture() != &d.presenter || driver == nullptr) return std::nullopt;
    const std::optional<PictureCaps> caps = driver->pictureCaps();
    if (!caps) return std::nullopt;
    return picturePixelAtCell(*caps, column, row);
}

void cleardevice() { device().canvas.clear(); }

// Only line uses this mode; bar and outtextxy ignore it. The same line drawn twice in Xor mode
// restores the pixels beneath it.
void setwritemode(int mode) {
    // Other values leave the mode as it was.
    if (mode == COPY_PUT) device().writeMode = WriteMode::Copy;
    else if (mode == XOR_PUT) device().writeMode = WriteMode::Xor;
}

// A refused pattern leaves the colour unchanged too.
void setfillstyle(int pattern, int colour) {
    GraphicsDevice& d = device();
    if (pattern != EMPTY_FILL && pattern != SOLID_FILL) {
        d.result = GRAPHICS_ERROR;
        return;
    }
    d.fillPattern = pattern;
    d.fillColour = colour;
}

void bar(int left, int top, int right, int bottom) {
    GraphicsDevice& d = device();
    // One bit a pixel, so every colour but 0 is foreground: SOLID_FILL with 2 lights the bar,
    // while EMPTY_FILL or colour 0 clears it.
    const bool colour = d.fillPattern == SOLID_FILL && d.fillColour != 0;
    d.canvas.fillBar(left, top, right, bottom, colour);
}

void line(int x1, int y1, int x2, int y2) { device().canvas.drawLine(x1, y1, x2, y2, device().writeMode); }

void outtextxy(int x, int y, const char* text) { device().canvas.drawText(x, y, text); }

int textwidth(const char* text) {
    if (text == nullptr) return 0;
    // Capped so that the product fits an int: at most 268435455 characters, 2147483640 pixels.
    // "abc" gives 24.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), INT_MAX / GraphicsCanvas::GLYPH_SIZE);
    return static_cast<int>(length) * GraphicsCanvas::GLYPH_SIZE;
}

int textheight(const char*) { return GraphicsCanvas::GLYPH_SIZE; }

bool graphicsPixel(int x, int y) { return device().canvas.pixels().pixel(x, y); }

bool graphicsOpen() { return device().open; }

const GraphicsCanvas& graphicsCanvas() { return device().canvas; }

void resetGraphicsForTests() {
    // Must come first, while the open flag still tells whether a picture has to be taken off the
    // terminal.
    closegraph();
    GraphicsDevice& d = device();
    d.canvas.clear();
    d.setDefaults();
    d.presenter.forgetFrame();
    d.result = GRAPHICS_OK;
}

}  // namespace zap

#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/graphics_canvas.h"
#include "platform/graphics/graphics_presenter.h"

namespace zap {

// The drawing calls of the timing view, over a 640x200 one-bit framebuffer
// with the classic two-colour defaults: colour 1 on 0, solid one-pixel lines
// with both end points, an 8x8 font, text placed by its top-left corner.
inline constexpr int GRAPHICS_WIDTH = 640;
inline constexpr int GRAPHICS_HEIGHT = 200;
inline constexpr std::int16_t CGA_DRIVER_NUMBER = 1;
inline constexpr std::int16_t CGA_HIGH_MODE = 4;

// Error codes (negative) that graphresult reports.
inline constexpr int GRAPHICS_OK = 0;
inline constexpr int GRAPHICS_NOT_INITIALIZED = -1;
inline constexpr int GRAPHICS_NOT_DETECTED = -2;
inline constexpr int GRAPHICS_INVALID_DRIVER = -4;
inline constexpr int GRAPHICS_INVALID_MODE = -10;
inline constexpr int GRAPHICS_ERROR = -11;
inline constexpr int GRAPHICS_DISPLAY_TOO_SMALL = -19;

// Write modes and fill patterns that the layer knows.
inline constexpr int COPY_PUT = 0;
inline constexpr int XOR_PUT = 1;
inline constexpr int EMPTY_FILL = 0;
inline constexpr int SOLID_FILL = 1;

// The linked-in driver object that registerbgidriver accepts.
struct GraphicsDriverImage;
extern const GraphicsDriverImage CGA_DRIVER_IMAGE;

// Returns the driver number, or GRAPHICS_INVALID_DRIVER for anything but
// &CGA_DRIVER_IMAGE.
int registerbgidriver(const void* driverImage);
// Opens the 640x200 picture on the terminal (driver 1, mode 4 only) with a
// cleared screen and the defaults; fails when the console cannot show a
// picture of at least 80x25 cells. graphresult tells which.
void initgraph(std::int16_t* driver, std::int16_t* mode, const char* driverPath);
int graphresult();
const char* grapherrormsg(int code);
// Gives the terminal back to the text screen, which was left untouched.
void closegraph();
// Drawing goes to the framebuffer whether or not graphics is open; only an
// open picture is shown.
void cleardevice();
void setwritemode(int mode);
// EMPTY_FILL fills with the background, SOLID_FILL with the colour; other
// patterns are refused with GRAPHICS_ERROR.
void setfillstyle(int pattern, int colour);
void bar(int left, int top, int right, int bottom);
void line(int x1, int y1, int x2, int y2);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

// The 640x200 picture again, after the wide picture (wide_picture.h) took
// its place; closegraph ends either.
void showFixedPicture();

// The 640x200 picture's pixel that a terminal cell (from 1) shows while the
// fixed picture is shown; nothing beside it or while it is not shown.
std::optional<PicturePixel> fixedPicturePixelAt(int column, int row);

// The framebuffer, for tests and pictures: 1 where the foreground is drawn.
// The last picture stays readable after closegraph until the next initgraph.
bool graphicsPixel(int x, int y);
bool graphicsOpen();
const GraphicsCanvas& graphicsCanvas();
// Closed, cleared, defaults back, result 0; for tests.
void resetGraphicsForTests();

}  // namespace zap

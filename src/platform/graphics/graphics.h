#pragma once

#include <cstdint>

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
inline constexpr int GRAPHICS_NOT_DETECTED = -2;
inline constexpr int GRAPHICS_INVALID_DRIVER = -4;
inline constexpr int GRAPHICS_INVALID_MODE = -10;

// The linked-in driver object that registerbgidriver accepts.
struct GraphicsDriverImage;
extern const GraphicsDriverImage CGA_DRIVER_IMAGE;

int registerbgidriver(const void* driverImage);
void initgraph(std::int16_t* driver, std::int16_t* mode, const char* driverPath);
int graphresult();
const char* grapherrormsg(int code);
void closegraph();
void cleardevice();
void setwritemode(int mode);
void setfillstyle(int pattern, int colour);
void bar(int left, int top, int right, int bottom);
void line(int x1, int y1, int x2, int y2);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

// The framebuffer, for tests and pictures: 1 where the foreground is drawn.
bool graphicsPixel(int x, int y);
bool graphicsOpen();

}  // namespace zap

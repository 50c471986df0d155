/*
 * Draws a small picture, encodes it as PNG at both bit depths and in both polarities, then reads
 * the bytes back through libpng and compares them with the canvas pixel by pixel. Bit depth and
 * colour type are taken from the raw header, because libpng's simplified read converts samples to
 * the requested format and so hides how they were stored.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "platform/graphics/graphics_canvas.h"
#include "platform/graphics/png_writer.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

struct DecodedPng {
    bool ok = false;
    int bitDepth = 0;
    int colourType = -1;
    std::vector<std::uint8_t> grey;  // one byte a pixel, 0 or 255
};

DecodedPng decodePng(const std::string& bytes) {
    DecodedPng decoded;
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // checksum), so the reads at 24 and 25 stay inside the string.
    if (bytes.size() < 33) return decoded;
    // IHDR: bit depth and colour type right after width and height.
    decoded.bitDepth = static_cast<unsigned char>(bytes[24]);
    decoded.colourType = static_cast<unsigned char>(bytes[25]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded;
    image.format = PNG_FORMAT_GRAY;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 200u);
    decoded.grey.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.grey.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return decoded;
}

// The text starts at x 211, three pixels into a group of eight, and one line stops at 637, so a
// mistake in packing bits into bytes shows up. The diagonal touches two opposite corners.
GraphicsCanvas testPicture() {
    GraphicsCanvas canvas;
    canvas.drawText(211, 5, "ZAP LOGIC ANALYZER - TIMING");
    canvas.drawLine(20, 43, 23, 43, WriteMode::Copy);
    canvas.drawLine(24, 47, 637, 47, WriteMode::Copy);
    canvas.drawLine(330, 40, 330, 199, WriteMode::Xor);
    canvas.drawLine(0, 0, 639, 199, WriteMode::Copy);
    return canvas;
}

TEST(PngWriter, EncodesEveryPixelExactlyAtBothDepthsAndBothPolarities) {
    const GraphicsCanvas canvas = testPicture();
    struct Case {
        PngOptions options;
        int bitDepth;
    } const cases[] = {
        {{PngDepth::OneBit, false}, 1},
        {{PngDepth::OneBit, true}, 1},
        {{PngDepth::EightBit, false}, 8},
        {{PngDepth::EightBit, true}, 8},
    };
    for (const Case& c : cases) {
        const DecodedPng png = decodePng(encodeFramebufferPng(canvas.pixels(), c.options));
        ASSERT_TRUE(png.ok) << c.bitDepth << (c.options.invert ? " inverted" : "");
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool white = png.grey[static_cast<std::size_t>(y * 640 + x)] == 255;
                const bool black = png.grey[static_cast<std::size_t>(y * 640 + x)] == 0;
                // A set pixel must come out white normally and black when inverted, hence pixel !=
                // invert. A grey between 0 and 255 counts as wrong either way.
                if (!(white || black) || white != (canvas.pixels().pixel(x, y) != c.options.invert)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.bitDepth << (c.options.invert ? " inverted" : "");
    }
}

}  // namespace
}  // namespace zap

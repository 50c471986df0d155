#include "platform/graphics/png_writer.h"

#include <png.h>

#include <array>
#include <cstdint>

namespace zap {

namespace {

struct PngOutput {
    std::string* bytes;
    bool failed;
};

void appendToOutput(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        output->bytes->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        output->failed = true;
    }
    // png_error would long-jump from here; the failure is checked at the end instead.
}

void flushNothing(png_structp) {}

// One image row in the file's layout: 1-bit rows are the framebuffer's own
// bytes (high bit leftmost, 1 white), 8-bit rows one grey byte a pixel.
void fillRow(std::array<std::uint8_t, Framebuffer::WIDTH>& row, const Framebuffer& pixels, int y, PngOptions options) {
    if (options.depth == PngDepth::OneBit) {
        const auto bits = pixels.row(y);
        for (std::size_t i = 0; i < bits.size(); ++i)
            row[i] = options.invert ? static_cast<std::uint8_t>(~bits[i]) : bits[i];
        return;
    }
    for (int x = 0; x < Framebuffer::WIDTH; ++x)
        row[static_cast<std::size_t>(x)] = (pixels.pixel(x, y) != options.invert) ? 255 : 0;
}

// Kept free of objects with destructors between setjmp and the end, since
// libpng reports errors by long-jumping back here.
bool encodeInto(std::string& bytes, const Framebuffer& pixels, PngOptions options) {
    PngOutput output{&bytes, false};
    std::array<std::uint8_t, Framebuffer::WIDTH> row{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, appendToOutput, flushNothing);
    png_set_IHDR(png, info, Framebuffer::WIDTH, Framebuffer::HEIGHT, options.depth == PngDepth::OneBit ? 1 : 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Framebuffer::HEIGHT; ++y) {
        fillRow(row, pixels, y, options);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !output.failed;
}

}  // namespace

std::string encodeFramebufferPng(const Framebuffer& pixels, PngOptions options) {
    std::string bytes;
    if (!encodeInto(bytes, pixels, options)) bytes.clear();
    return bytes;
}

}  // namespace zap

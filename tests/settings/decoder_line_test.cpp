/*
 * Checks which decoder's id belongs to a cursor position in a line of decoders separated by ',' or
 * '>'.
 */
#include "settings/decoder_line.h"

#include <gtest/gtest.h>

namespace zap {
namespace {

TEST(DecoderLine, TheDecoderTheCursorIsIn) {
    struct Case {
        const char* text;
        std::size_t cursor;
        const char* id;
    } const cases[] = {
        {"", 0, ""},
        {"uart", 4, "uart"},
        {"uart", 0, "uart"},
        {"uart:rx=3:baudrate=300", 12, "uart"},
        {"uart:rx=3,spi:clk=0", 10, "spi"},
        {"uart:rx=3,spi:clk=0", 9, "uart"},
        {"uart:rx=3,", 10, ""},
        {"spi:clk=0>spiflash", 18, "spiflash"},
        {"uart:rx=3, i2c :scl=0", 13, "i2c"},
        // A cursor past the end counts as at the end.
        {"uart", 99, "uart"},
    };
    // In "uart:rx=3,spi:clk=0" the comma is at index 9: a cursor there still belongs to uart, and
    // at 10 to spi.
    for (const Case& c : cases) EXPECT_EQ(decoderIdAt(c.text, c.cursor), c.id) << c.text << " at " << c.cursor;
}

}  // namespace
}  // namespace zap

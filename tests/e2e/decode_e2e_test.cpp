#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "files/data_file_codec.h"
#include "support/decode_fixtures.h"
#include "support/tmux_session.h"

namespace zap::testing {
namespace {

// Built without the decoder library, D only says so (tested with the
// scripted console).
#if ZAP_WITH_DECODE

const std::string HEADER = "CLOCK      TIME      DATA";
const std::string MENU_END = "F10 - exit";

// SPI 5A C3 from the trigger, as the simulator sends it with trigger XXXX X0XX.
std::string spiDataFile() {
    Capture capture = idleCapture();
    putSpi(capture, {0x5A, 0xC3}, TRIGGER_INDEX);
    std::array<std::uint8_t, DATA_FILE_SIZE> image{};
    encodeDataFile(startUpSettings(), capture, image);
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// The real program in tmux: load a capture, set a decoder from the listing,
// see its annotations there and in the timing view, and nothing from the
// library on the screen.
TEST(DecodeE2ETest, DecoderSetInTheListingAnnotatesTheListingAndTheTimingView) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla(80, 25, {{"SPI.DAT", spiDataFile()}});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    ASSERT_TRUE(session.recordOutput());
    session.sendKeys({"F7"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER FILE MENU")) << session.capture();
    session.sendKeys({"F2"});
    ASSERT_TRUE(session.waitForText("enter file name :")) << session.capture();
    session.sendKeys({"Enter"});
    session.typeText("SPI.DAT");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();

    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    session.sendKeys({"D"});
    ASSERT_TRUE(session.waitForText("decoders:")) << session.capture();
    EXPECT_NE(session.capture().find("PROTOCOL DECODERS"), std::string::npos);
    session.typeText("spi:clk=0:mosi=1:cs=2");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText(HEADER)) << session.capture();
    // The transfer starts with the chip select, at the trigger.
    ASSERT_TRUE(session.waitForText("   +0     +0.000     001a   0000 0000 0001 1010  5A C3")) << session.capture();

    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER - TIMING")) << session.capture();
    // Each byte in the data row, both in the transfer row under it.
    EXPECT_TRUE(session.waitForText("5A C3")) << session.capture();
    const std::string picture = session.capture();
    const std::size_t transfer = picture.find("5A C3");
    EXPECT_TRUE(picture.find("5A") < transfer && picture.find("C3") < transfer) << picture;
    // The wide picture has them in its rows under the traces.
    session.sendKeys({"W"});
    ASSERT_TRUE(session.waitForText("m-dat")) << session.capture();
    // Zoomed out, both bytes in their row, whole.
    session.sendKeys({"-", "-"});
    EXPECT_TRUE(session.waitForText("[      5A      ][      C3      ]")) << session.capture();
    session.sendKeys({"+", "+", "W"});
    ASSERT_TRUE(session.waitForText("5A C3")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();

    // The setting holds: the listing shows it again without D.
    session.sendKeys({"F5"});
    EXPECT_TRUE(session.waitForText("0001 1010  5A C3")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText(MENU_END)) << session.capture();
    session.sendKeys({"F10"});
    ASSERT_TRUE(session.waitForFile("exit-status"));
    EXPECT_EQ(session.readFile("exit-status"), "0\n");
    // What the pane got, recorded since the menu came up.
    const std::string written = session.readFile("pane-output");
    EXPECT_EQ(written.find("Traceback"), std::string::npos);
    EXPECT_EQ(written.find("srd:"), std::string::npos);
}

#endif

}  // namespace
}  // namespace zap::testing

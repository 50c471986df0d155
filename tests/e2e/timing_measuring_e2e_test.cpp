#include <gtest/gtest.h>

#include <string>

#include "support/tmux_session.h"

namespace zap::testing {
namespace {

const std::string TRIGGER_READOUT = "   +0     +0.000     001f   0000 0000 0001 1111";

// The real program in tmux: the timing view's measuring keys on the
// start-up pattern, read back from the pane's text.
TEST(TimingMeasuringE2ETest, ChannelMarkerAndZoomShowTheirRows) {
    ZAP_REQUIRE_TMUX();
    TmuxSession session = TmuxSession::wrappedZapla(80, 25);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.openMainMenu()) << session.capture();
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText(TRIGGER_READOUT)) << session.capture();

    session.typeText("0");
    ASSERT_TRUE(session.waitForText("HIGH 2 0.335 ms  LOW 2 0.335 ms  PERIOD 4 0.671 ms 1.49 kHz  DUTY 50 %"))
        << session.capture();
    session.typeText("M");
    session.sendKeys({"Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right"});
    ASSERT_TRUE(session.waitForText("MARKER    +0  DELTA +10  1.677 ms  596 Hz")) << session.capture();
    ASSERT_TRUE(session.waitForText("  +10     +1.677     0004   0000 0000 0000 0100")) << session.capture();

    // All the way out: the level shows, the cursor keeps its sample.
    session.typeText("-----");
    ASSERT_TRUE(session.waitForText("1:16")) << session.capture();
    EXPECT_NE(session.capture().find("  +10     +1.677"), std::string::npos) << session.capture();
    session.typeText("]");
    ASSERT_TRUE(session.waitForText("MARKER    +0  DELTA +12  2.013 ms  497 Hz")) << session.capture();

    // Delete takes the marker's row away; Esc goes back to the menu.
    session.sendKeys({"DC"});
    ASSERT_TRUE(session.waitForTextGone("MARKER")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
}

}  // namespace
}  // namespace zap::testing

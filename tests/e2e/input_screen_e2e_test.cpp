// The input screen and a capture from a device in the analyzer, in an
// 80x25 tmux pane.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/sigrok/sigrok_library.h"
#include "support/tmux_session.h"

namespace zap::testing {
namespace {

class InputScreenE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ZAP_REQUIRE_TMUX();
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.openMainMenu()) << session.capture();
    }

    // I, the demo device (the fourth input), Enter onto its settings.
    void chooseDemo() {
        session.sendKeys({"i"});
        ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER INPUT SELECTION")) << session.capture();
        ASSERT_TRUE(session.waitForText("4  Demo device")) << session.capture();
        session.sendKeys({"4", "Enter"});
        ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER INPUT SETTINGS")) << session.capture();
    }

    TmuxSession session = TmuxSession::wrappedZapla();
};

TEST_F(InputScreenE2ETest, ListsThePortsTheSimulatorAndTheDevicesOrSaysTheyAreNotAvailable) {
    session.sendKeys({"i"});
    ASSERT_TRUE(session.waitForText("ESC LEAVES THE INPUT AS IT WAS")) << session.capture();
    const std::string screen = session.capture();
    EXPECT_NE(screen.find(">  1  LPT1 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("   2  LPT2 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("   3  signal simulator              5 ch"), std::string::npos) << screen;
    if (sigrokBuiltIn()) {
        EXPECT_NE(screen.find("   4  Demo device                   8 ch  libsigrok's demo: made-up signals"),
                  std::string::npos)
            << screen;
    } else {
        EXPECT_NE(screen.find("SIGROK: DEVICES ARE NOT AVAILABLE: THIS ZAPLA WAS BUILT WITHOUT LIBSIGROK"),
                  std::string::npos)
            << screen;
    }
    // Esc leaves the input as it was, and nothing is remembered.
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    EXPECT_NE(session.capture().find("input: signal simulator (no LPT1 port)"), std::string::npos) << session.capture();
    EXPECT_TRUE(session.readFile("xdg-state/zapla/input").empty());
}

// The walk: I, the demo device, 1 MHz, a depth of 1M, F4, and the
// listing and timing view on what came; the choice is there after a restart.
TEST_F(InputScreenE2ETest, DemoDeviceAtOneMegahertzCapturesIntoTheViewsAndIsRemembered) {
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no demo device";
    chooseDemo();
    // From its own 200 kHz two steps up: 500 kHz, 1 MHz.
    session.sendKeys({"Right", "Right", "Down"});
    session.sendKeys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    session.typeText("1M");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    const std::string menu = session.capture();
    EXPECT_NE(menu.find("input: Demo device, 8 channels"), std::string::npos) << menu;
    EXPECT_NE(menu.find("F1  - trigger XXXX XXXX"), std::string::npos) << menu;
    EXPECT_NE(menu.find("F3  - clock 1 MHz  depth 1000000  pretrigger 50%"), std::string::npos) << menu;

    ASSERT_TRUE(session.acquire("ACQUIRING DATA with TRIGGER - XXXX XXXX  and CLOCK - 1 MHz")) << session.capture();
    session.sendKeys({"F5"});
    ASSERT_TRUE(session.waitForText("CLOCK     TIME ms     DATA")) << session.capture();
    // Half the depth before the trigger: the first row is clock -500000.
    session.sendKeys({"Home"});
    ASSERT_TRUE(session.waitForText("-500000")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitForText("ZAP LOGIC ANALYZER - TIMING")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();

    const std::string remembered = session.readFile("xdg-state/zapla/input");
    EXPECT_NE(remembered.find("input=sigrok:demo\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("rate=1000000\n"), std::string::npos) << remembered;
    EXPECT_NE(remembered.find("depth=1000000\n"), std::string::npos) << remembered;
}

TEST_F(InputScreenE2ETest, AKeyBeforeTheTriggerStopsTheDeviceHonestly) {
    if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no demo device";
    chooseDemo();
    session.sendKeys({"Down", "Down", "Down", "Down", "End"});
    session.typeText(":pattern=graycode");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
    // D0 and D1 rising at one sample: never in a Gray code.
    session.sendKeys({"F1"});
    ASSERT_TRUE(session.waitForText("7654 3210")) << session.capture();
    session.typeText("XXXXXXRR");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForText("F1  - trigger XXXX XXRR")) << session.capture();
    session.sendKeys({"F4"});
    ASSERT_TRUE(session.waitForText("WAITING FOR TRIGGER")) << session.capture();
    // Blocks come every tenth of a second: wait for some before the key.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    session.sendKeys({"Space"});
    // On a machine so loaded that no block came yet, the line says that instead.
    ASSERT_GE(session.waitForAnyText({"STOPPED BY KEY BEFORE THE TRIGGER - PRESS ANY KEY",
                                      "STOPPED BY KEY BEFORE THE FIRST SAMPLE CAME - PRESS ANY KEY"}),
              0)
        << session.capture();
    EXPECT_NE(session.capture().find("ACQUISITION COMPLETE LOADING DATA"), std::string::npos);
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitForText("F10 - exit")) << session.capture();
}

}  // namespace
}  // namespace zap::testing

/*
 * Checks which sigrok log lines are kept as the reason for a failure. Level and text decide
 * together: the same refused-access line is extended with advice, passed on unchanged or ignored
 * depending on its level.
 */
#include "platform/sigrok/sigrok_log_line.h"

#include <gtest/gtest.h>

namespace zap {
namespace {

TEST(SigrokLogLineTest, ErrorsAndRefusedUsbAccessAreReasonsOtherWarningsAreNot) {
    const std::string refused = "fx2lafw: Failed to open potential device with VID:PID 1d50:608c: LIBUSB_ERROR_ACCESS.";
    const std::optional<std::string> reason = sigrokReasonOf(SigrokLogLevel::Warning, refused);
    ASSERT_TRUE(reason.has_value());
    // The original line must come first, with the advice on udev rules and the plugdev group after
    // it.
    EXPECT_EQ(reason->rfind(refused, 0), 0u) << *reason;
    EXPECT_NE(reason->find("udev rules"), std::string::npos) << *reason;
    EXPECT_NE(reason->find("plugdev"), std::string::npos) << *reason;

    const std::string busy = "fx2lafw: Unable to claim USB interface. Another program or driver has already claimed it.";
    EXPECT_EQ(sigrokReasonOf(SigrokLogLevel::Error, busy), busy);
    EXPECT_EQ(sigrokReasonOf(SigrokLogLevel::Error, refused), refused);
    EXPECT_EQ(sigrokReasonOf(SigrokLogLevel::Warning, "fx2lafw: Firmware version 2.0 is newer than expected."), std::nullopt);
    EXPECT_EQ(sigrokReasonOf(SigrokLogLevel::Other, refused), std::nullopt);
}

}  // namespace
}  // namespace zap

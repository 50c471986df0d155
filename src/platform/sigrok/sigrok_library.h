#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sr_context;
struct sr_dev_driver;
struct sr_dev_inst;

namespace zap {

// The field's hardware and file library (libsigrok), started once for the
// process. Its log is kept off the terminal; the first error it logged is
// the reason given when a call fails.

// False when this program was built without the library.
bool sigrokBuiltIn();

// The library's context, or null with the reason in problem.
sr_context* sigrokContext(std::string& problem);

// The first error the library logged since the last clear, or fallback
// with the library's words for code.
void clearSigrokLog();
std::string sigrokMessageOr(const std::string& fallback, int code);
// The first error logged since the last clear, or empty.
std::string sigrokFirstError();

// How many lines the library has logged since the process started that
// say a USB device is gone (LIBUSB_ERROR_NO_DEVICE): libsigrok 0.5.2 ends
// the feed of an unplugged device as if it had only ended early, and says
// why only there.
std::uint64_t sigrokDeviceGoneReports();

// For the code built with the library only: a device's logic channels in
// the order of their bits, its rate now (0 when it does not say), and a
// driver made ready once for the process (false with the reason).
std::vector<std::string> sigrokLogicChannelNames(const sr_dev_inst* device);
std::uint64_t sigrokConfiguredRate(const sr_dev_inst* device);
bool sigrokDriverReady(sr_dev_driver* driver, std::string& problem);

}  // namespace zap

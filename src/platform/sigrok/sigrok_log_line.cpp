/*
 * Sorts one log line into a reason to give or nothing, judging it by its level and text alone,
 * with no memory of earlier lines.
 */
#include "platform/sigrok/sigrok_log_line.h"

namespace zap {

std::optional<std::string> sigrokReasonOf(SigrokLogLevel level, const std::string& line) {
    if (level == SigrokLogLevel::Error) return line;
    if (level == SigrokLogLevel::Warning && line.find("LIBUSB_ERROR_ACCESS") != std::string::npos)
        return line + " - no access to the USB device: install libsigrok's udev rules, join the group plugdev "
                      "(see zapla(1))";
    return std::nullopt;
}

}  // namespace zap

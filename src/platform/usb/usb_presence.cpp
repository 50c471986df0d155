/*
 * Tells whether a USB device is on its bus from the number files the kernel keeps for it.
 * usbDeviceOnBus looks through the folder once; usbDeviceLeftBus repeats that look until the
 * device is gone, its place is unknown or the patience has run out.
 */
#include "platform/usb/usb_presence.h"

#include <charconv>
#include <fstream>
#include <system_error>
#include <thread>

namespace zap {

namespace {

bool parseNumber(std::string_view text, unsigned& number) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up: "5x" stops at the x and is refused.
    return error == std::errc() && end == text.data() + text.size();
}

// The number a sysfs attribute file holds, or nullopt.
std::optional<unsigned> numberIn(const std::filesystem::path& file) {
    // A file that is not there fails the read just as one without a number does.
    std::ifstream in(file);
    unsigned number = 0;
    if (!(in >> number)) return std::nullopt;
    return number;
}

}  // namespace

std::optional<bool> usbDeviceOnBus(std::string_view busAddress, const std::filesystem::path& devices) {
    const std::size_t dot = busAddress.find('.');
    unsigned bus = 0;
    unsigned address = 0;
    if (dot == std::string_view::npos || !parseNumber(busAddress.substr(0, dot), bus) ||
        !parseNumber(busAddress.substr(dot + 1), address))
        return std::nullopt;
    std::error_code error;
    std::filesystem::directory_iterator entries(devices, error);
    if (error) return std::nullopt;
    for (const auto& entry : entries) {
        // Interfaces ("1-1:1.0") have no numbers of their own and are skipped.
        if (numberIn(entry.path() / "busnum") == bus && numberIn(entry.path() / "devnum") == address) return true;
    }
    return false;
}

bool usbDeviceLeftBus(std::string_view busAddress, std::chrono::milliseconds patience,
                      const std::filesystem::path& devices) {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::optional<bool> onBus = usbDeviceOnBus(busAddress, devices);
        if (!onBus) return false;
        if (!*onBus) return true;
        // Checked after the look, so even a patience of zero looks once. The steady clock keeps
        // changes of the system time out of the wait.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace zap

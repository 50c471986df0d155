#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zap {

// Where the kernel lists the USB devices on their buses.
inline const std::filesystem::path USB_DEVICES_FOLDER = "/sys/bus/usb/devices";

// Whether the device a driver's conn= names by bus and address ("1.5",
// as libsigrok's USB drivers give it) is on its bus now; nullopt when the
// text is no bus and address, or the kernel's list cannot be read.
std::optional<bool> usbDeviceOnBus(std::string_view busAddress, const std::filesystem::path& devices = USB_DEVICES_FOLDER);

// True once the device has left its bus, waiting up to patience for it
// (the kernel fails a device's transfers just before it takes the device
// off its bus); false when it stays or its place is not known.
bool usbDeviceLeftBus(std::string_view busAddress, std::chrono::milliseconds patience,
                      const std::filesystem::path& devices = USB_DEVICES_FOLDER);

}  // namespace zap

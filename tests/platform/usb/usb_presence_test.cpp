#include "platform/usb/usb_presence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "support/temp_dir.h"

namespace zap {
namespace {

using namespace std::chrono_literals;

// The kernel's list as sysfs has it: root hubs, devices and their
// interfaces, each device with its bus and address.
class UsbPresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device("usb1", 1, 1);
        device("1-1", 1, 2);
        std::filesystem::create_directories(devices / "1-1:1.0");
        device("usb2", 2, 1);
        device("2-1.3", 2, 5);
    }
    void device(const char* name, int bus, int address) {
        std::filesystem::create_directories(devices / name);
        std::ofstream(devices / name / "busnum") << bus << '\n';
        std::ofstream(devices / name / "devnum") << address << '\n';
    }

    testing::TempDir dir;
    std::filesystem::path devices = dir.path() / "devices";
};

TEST_F(UsbPresenceTest, ADeviceIsOnItsBusByBusAndAddress) {
    struct Case {
        const char* conn;
        std::optional<bool> onBus;
    };
    const Case cases[] = {
        {"1.2", true},  {"2.5", true},  {"2.1", true},
        // Another bus's address, or an address no device has.
        {"2.2", false}, {"1.5", false}, {"3.1", false},
        // Not a bus and address: a serial port, a USB port path, a typo.
        {"/dev/ttyUSB0", std::nullopt}, {"usb/1-1", std::nullopt}, {"1-1", std::nullopt}, {"1.", std::nullopt},
        {".2", std::nullopt}, {"1.2.3", std::nullopt}, {"1.x", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(usbDeviceOnBus(c.conn, devices), c.onBus) << c.conn;
}

TEST_F(UsbPresenceTest, NoListOfTheKernelsTellsNothing) {
    EXPECT_EQ(usbDeviceOnBus("1.2", dir.path() / "absent"), std::nullopt);
    EXPECT_FALSE(usbDeviceLeftBus("1.2", 0ms, dir.path() / "absent"));
}

TEST_F(UsbPresenceTest, ADeviceThatLeavesWhileWaitedForHasLeft) {
    std::thread unplug([this] {
        std::this_thread::sleep_for(50ms);
        std::filesystem::remove_all(devices / "1-1");
    });
    EXPECT_TRUE(usbDeviceLeftBus("1.2", 10s, devices));
    unplug.join();
    EXPECT_TRUE(usbDeviceLeftBus("1.2", 0ms, devices));
}

TEST_F(UsbPresenceTest, ADeviceThatStaysOrIsNotKnownHasNotLeft) {
    EXPECT_FALSE(usbDeviceLeftBus("2.5", 30ms, devices));
    EXPECT_FALSE(usbDeviceLeftBus("/dev/ttyUSB0", 10s, devices));
}

}  // namespace
}  // namespace zap

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sample_sink.h"
#include "platform/sigrok/sigrok_device_request.h"
#include "platform/sigrok/sigrok_files.h"

namespace zap {

// Devices through libsigrok: found by a scan of its drivers, opened by a
// driver's name and options as sigrok-cli's -d and --config take them, and
// run in a thread of their own, as the library's session needs, feeding a
// SampleSink from there.

// What a scan finds of one device. Names and texts are the library's and
// the device's own, raw: escape them before they reach a terminal.
struct SigrokDeviceInfo {
    // What opens it again: the driver with the scan options it was found
    // with, and its connection when it has one ("fx2lafw:conn=3.2").
    SigrokDeviceRequest request;
    std::string description;  // vendor, model and version as the device gives them
    std::vector<std::string> channelNames;  // its logic channels, in the order of their bits
    // The rates it offers, slowest first; a range is offered in 1-2-5 steps.
    std::vector<std::uint64_t> rates;
    std::uint64_t rate = 0;  // its rate now, 0 when it does not say
    // The deepest capture it holds, 0 when it streams without a limit.
    std::uint64_t maxSamples = 0;
    // Its own trigger's kinds as libsigrok names them ("0", "1", "r", "f", "e").
    std::string triggerKinds;
    // The library's demo driver: a real driver with made-up signals.
    bool demo = false;
};

// Scans every driver the library has (scan options none: serial and
// network devices need a conn= and are opened by name instead). progress
// is called before each driver with its name and place; false stops the
// scan there.
using SigrokScanProgress = std::function<bool(std::string_view driver, int done, int total)>;
std::vector<SigrokDeviceInfo> scanSigrokDevices(const SigrokScanProgress& progress, std::string& problem);
// The devices one driver finds with the request's scan options (its device
// settings are not applied); empty with the reason when none is found.
std::vector<SigrokDeviceInfo> scanSigrokDriver(const SigrokDeviceRequest& request, std::string& problem);

// How a run ended, once its thread has ended.
struct SigrokRunEnd {
    // The library ended the feed without being asked (an early end of the
    // device's data, a device that went away).
    bool endedByDevice = false;
    // The USB transfers said the device is gone (libsigrok 0.5.2 says so
    // only in its log, as LIBUSB_ERROR_NO_DEVICE).
    bool deviceGone = false;
    // The first error the library logged during the run, or empty.
    std::string problem;
};

// One acquisition from one device, from open to close. The sink is fed in
// the session's thread; everything else is called from the one thread
// that started it.
class SigrokDeviceRun {
public:
    SigrokDeviceRun();
    // Stops the run, waits for its thread and closes the device.
    ~SigrokDeviceRun();
    SigrokDeviceRun(const SigrokDeviceRun&) = delete;
    SigrokDeviceRun& operator=(const SigrokDeviceRun&) = delete;

    // Finds the device the request names (the first its driver finds), opens
    // it with only its logic channels on, applies the request's settings and
    // then the rate (0: the device's own), and starts its acquisition in a
    // thread of its own: to limit samples where the device takes a limit
    // and one is given, else continuous. False with the library's reason.
    bool start(const SigrokDeviceRequest& request, std::uint64_t rate, std::uint64_t limit, SampleSink& sink,
               std::string& problem);
    // Asks the session to stop; harmless when it has stopped.
    void requestStop();
    // True once the session's thread has ended.
    bool finished() const;
    // Waits for the thread; then end() tells how it ended.
    void join();
    SigrokRunEnd end() const;
    // The rate the device runs at, read back after start.
    std::uint64_t rate() const;

    // For tests: the run ends from the device's side, as when a device is
    // unplugged: the session is stopped under the sink without its asking.
    void endFromDeviceSideForTests();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zap

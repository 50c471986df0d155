#include "platform/pc/status_port.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/pc/interrupt_controller.h"
#include "platform/pc/scripted_port.h"
#include "platform/pc/signal_simulator.h"

namespace zap {

namespace {

// Addresses are resolved once and kept: the handler's read must not open
// files. An entry is written whole before openCount publishes it.
struct OpenInput {
    std::uint16_t address = 0;
    InputSource source = InputSource::simulatorNoPort;
    int fd = -1;
    std::atomic<std::uint8_t> lastByte{0xFF};
    InputDescription text{};
};

constexpr int MAX_OPEN_INPUTS = 8;
std::array<OpenInput, MAX_OPEN_INPUTS> openInputs;
std::atomic<int> openCount{0};
std::mutex resolveMutex;
ParportTree parportTree;

void portName(std::uint16_t address, std::span<char> name) {
    if (address == LPT1_STATUS_ADDRESS) std::snprintf(name.data(), name.size(), "LPT1");
    else if (address == LPT2_STATUS_ADDRESS) std::snprintf(name.data(), name.size(), "LPT2");
    else std::snprintf(name.data(), name.size(), "%Xh", static_cast<unsigned>(address));
}

const char* reasonText(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return "permission denied";
        case EBUSY: return "busy";
        case ENOENT: return "no device node";
        case ENXIO:
        case ENODEV: return "no such device";
        case ENOTTY: return "not a parport device";
        default: return std::strerror(error);
    }
}

OpenInput* findOpenInput(std::uint16_t address) {
    const int count = openCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (openInputs[static_cast<std::size_t>(i)].address == address) return &openInputs[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// Null when the table is full: such an address reads the simulator.
OpenInput* openInput(std::uint16_t address) {
    if (OpenInput* input = findOpenInput(address)) return input;
    const std::lock_guard lock(resolveMutex);
    if (OpenInput* input = findOpenInput(address)) return input;
    const int count = openCount.load(std::memory_order_relaxed);
    if (count == MAX_OPEN_INPUTS) return nullptr;
    OpenInput& entry = openInputs[static_cast<std::size_t>(count)];
    const InputResolution resolution = resolveStatusPort(parportTree, address);
    entry.address = address;
    entry.source = resolution.source;
    entry.fd = resolution.fd;
    entry.lastByte.store(0xFF, std::memory_order_relaxed);
    formatInputDescription(resolution, address, entry.text);
    openCount.store(count + 1, std::memory_order_release);
    return &entry;
}

}  // namespace

InputResolution resolveStatusPort(const ParportTree& tree, std::uint16_t address) {
    InputResolution input;
    const auto number = findParport(tree.procRoot, static_cast<std::uint16_t>(address - 1));
    if (!number) return input;
    input.devicePath = tree.deviceRoot + "/parport" + std::to_string(*number);
    const ParportOpening opening = openParport(input.devicePath);
    if (opening.fd < 0) {
        input.source = InputSource::simulatorAfterFailure;
        input.error = opening.error;
        return input;
    }
    input.source = InputSource::parport;
    input.fd = opening.fd;
    return input;
}

const char* formatInputDescription(const InputResolution& input, std::uint16_t address, InputDescription& text) {
    std::array<char, 16> name{};
    portName(address, name);
    switch (input.source) {
        case InputSource::parport:
            std::snprintf(text.data(), text.size(), "input: %s %s", name.data(), input.devicePath.c_str());
            break;
        case InputSource::simulatorNoPort:
            if (address == LPT1_STATUS_ADDRESS || address == LPT2_STATUS_ADDRESS) {
                std::snprintf(text.data(), text.size(), "input: signal simulator (no %s port)", name.data());
            } else {
                std::snprintf(text.data(), text.size(), "input: signal simulator (no port at %s)", name.data());
            }
            break;
        case InputSource::simulatorAfterFailure:
            std::snprintf(text.data(), text.size(), "input: simulator - %s: %s", input.devicePath.c_str(),
                          reasonText(input.error));
            break;
    }
    return text.data();
}

std::uint8_t readStatusPort(std::uint16_t address) {
    if (scriptedPortActive()) return nextScriptedByte();
    OpenInput* input = openInput(address);
    if (input != nullptr && input->source == InputSource::parport) {
        // A port that stops answering keeps showing its last level.
        if (const auto status = readParportStatus(input->fd)) {
            input->lastByte.store(*status, std::memory_order_relaxed);
            return *status;
        }
        return input->lastByte.load(std::memory_order_relaxed);
    }
    return simulatorStatusByte(simulatorElapsedNanoseconds());
}

std::string describeInput(std::uint16_t address) {
    if (scriptedPortActive()) return "input: scripted port";
    if (const OpenInput* input = openInput(address)) return input->text.data();
    InputDescription text{};
    return formatInputDescription(InputResolution{}, address, text);
}

void releaseStatusPorts() {
    const InterruptsDisabled disabled;
    const std::lock_guard lock(resolveMutex);
    const int count = openCount.load(std::memory_order_relaxed);
    openCount.store(0, std::memory_order_release);
    for (int i = 0; i < count; ++i) {
        OpenInput& entry = openInputs[static_cast<std::size_t>(i)];
        releaseParport(entry.fd);
        entry.fd = -1;
    }
}

void useParportTree(const std::string& procRoot, const std::string& deviceRoot) {
    releaseStatusPorts();
    const std::lock_guard lock(resolveMutex);
    parportTree = ParportTree{procRoot, deviceRoot};
}

}  // namespace zap

/*
 * Answers reads of a status port address from a claimed parport, the signal simulator or an
 * overriding source. Selecting an address resolves it once and stores the resulting source in a
 * small table; readStatusPort then only looks there, so opening devices stays out of the sampling
 * path. Changes to the table and the override are serialized by selectMutex, while readStatusPort
 * takes no lock and relies on the atomics and on sources being destroyed with interrupts disabled
 * or after they are unpublished.
 */
#include "platform/pc/status_port.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/pc/interrupt_controller.h"
#include "platform/pc/signal_simulator.h"

namespace zap {

namespace {

constexpr int MAX_SELECTED_ADDRESSES = 8;

// Entries are written whole before selectedCount publishes them, and only
// removed with interrupts disabled, so the handler reads them without a lock.
struct SelectedAddress {
    std::uint16_t address = 0;
    std::unique_ptr<StatusSource> source;
};

std::array<SelectedAddress, MAX_SELECTED_ADDRESSES> selected;
std::atomic<int> selectedCount{0};
// The pointer is what readers load without a lock; overridingOwner keeps the same object alive,
// and the two change together in overrideStatusSource.
std::atomic<StatusSource*> overridingSource{nullptr};
std::unique_ptr<StatusSource> overridingOwner;
std::mutex selectMutex;
ParportTree parportTree;

// Any address but the two LPT ones is named in hex: 0xD011 gives "D011h". The longest such name
// takes six bytes with its terminator, well within the caller's 16.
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

// Owns the claimed descriptor from construction and releases it on destruction, hence no copies.
class ParportSource : public StatusSource {
public:
    ParportSource(int fd, std::string text) : fd_(fd), text_(std::move(text)) {}
    ~ParportSource() override { releaseParport(fd_); }
    ParportSource(const ParportSource&) = delete;
    ParportSource& operator=(const ParportSource&) = delete;

    std::uint8_t read() override {
        // A port that stops answering keeps showing its last level.
        if (const auto status = readParportStatus(fd_)) {
            lastByte_.store(*status, std::memory_order_relaxed);
            return *status;
        }
        return lastByte_.load(std::memory_order_relaxed);
    }
    std::string description() const override { return text_; }

private:
    int fd_;
    std::string text_;
    // Until a first read succeeds, a failing port reads as 0xFF, all bits set.
    std::atomic<std::uint8_t> lastByte_{0xFF};
};

class SimulatorSource : public StatusSource {
public:
    explicit SimulatorSource(std::string text) : text_(std::move(text)) {}
    std::uint8_t read() override { return simulatorStatusByte(simulatorElapsedNanoseconds()); }
    std::string description() const override { return text_; }

private:
    std::string text_;
};

// The acquire load pairs with the release store in selectStatusPort, so each entry below count is
// seen complete. The pointer stays valid only while the caller holds selectMutex or runs with
// interrupts disabled.
StatusSource* findSelected(std::uint16_t address) {
    const int count = selectedCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const SelectedAddress& entry = selected[static_cast<std::size_t>(i)];
        if (entry.address == address) return entry.source.get();
    }
    return nullptr;
}

std::unique_ptr<StatusSource> sourceFor(std::uint16_t address) {
    const InputResolution resolution = resolveStatusPort(parportTree, address);
    const std::string text = formatInputDescription(resolution, address);
    if (resolution.source == InputSource::parport) return std::make_unique<ParportSource>(resolution.fd, text);
    // Both simulator outcomes end here; the text made above keeps the reason, since the resolution
    // itself is dropped.
    return std::make_unique<SimulatorSource>(text);
}

}  // namespace

// On success the caller owns the descriptor in the result. With no matching parport the defaults
// stand: simulatorNoPort, an empty path and fd -1.
InputResolution resolveStatusPort(const ParportTree& tree, std::uint16_t address) {
    InputResolution input;
    // Parports are looked up by base address, and the status register sits one above it: status
    // 0x379 belongs to base 0x378.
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

std::string formatInputDescription(const InputResolution& input, std::uint16_t address) {
    std::array<char, 16> name{};
    portName(address, name);
    switch (input.source) {
        case InputSource::parport: return std::string("input: ") + name.data() + " " + input.devicePath;
        case InputSource::simulatorNoPort:
            if (address == LPT1_STATUS_ADDRESS || address == LPT2_STATUS_ADDRESS)
                return std::string("input: signal simulator (no ") + name.data() + " port)";
            return std::string("input: signal simulator (no port at ") + name.data() + ")";
        case InputSource::simulatorAfterFailure:
            return "input: simulator - " + input.devicePath + ": " + reasonText(input.error);
    }
    return "input: signal simulator";
}

void selectStatusPort(std::uint16_t address) {
    const std::lock_guard lock(selectMutex);
    // An address is resolved once, even if that ended in the simulator; it is tried again only
    // after releaseStatusPorts has emptied the table.
    if (findSelected(address) != nullptr) return;
    const int count = selectedCount.load(std::memory_order_relaxed);
    // A full table leaves the address on the simulator it reads anyway.
    if (count == MAX_SELECTED_ADDRESSES) return;
    SelectedAddress& entry = selected[static_cast<std::size_t>(count)];
    entry.address = address;
    entry.source = sourceFor(address);
    // Must come last: from here on the handler may read the entry.
    selectedCount.store(count + 1, std::memory_order_release);
}

void overrideStatusSource(std::unique_ptr<StatusSource> source) {
    // Declared outside the block so that the old source is destroyed after the lock is dropped and
    // interrupts are back on. A null source removes the override.
    std::unique_ptr<StatusSource> previous;
    {
        const InterruptsDisabled disabled;
        const std::lock_guard lock(selectMutex);
        overridingSource.store(source.get(), std::memory_order_release);
        previous = std::move(overridingOwner);
        overridingOwner = std::move(source);
    }
}

std::unique_ptr<StatusSource> simulatorStatusSource() {
    return std::make_unique<SimulatorSource>("input: signal simulator");
}

std::unique_ptr<StatusSource> parportStatusSource(const std::string& devicePath, int& error) {
    const ParportOpening opening = openParport(devicePath);
    if (opening.fd < 0) {
        error = opening.error;
        return nullptr;
    }
    return std::make_unique<ParportSource>(opening.fd, "input: " + devicePath);
}

// An override answers for every address. An address nobody selected reads the simulator, and
// nothing is opened here.
std::uint8_t readStatusPort(std::uint16_t address) {
    if (StatusSource* source = overridingSource.load(std::memory_order_acquire)) return source->read();
    if (StatusSource* source = findSelected(address)) return source->read();
    return simulatorStatusByte(simulatorElapsedNanoseconds());
}

std::string describeInput(std::uint16_t address) {
    // Has to precede the lock, because selectStatusPort takes the same non-recursive mutex.
    selectStatusPort(address);
    const std::lock_guard lock(selectMutex);
    if (const StatusSource* source = overridingSource.load(std::memory_order_acquire)) return source->description();
    if (const StatusSource* source = findSelected(address)) return source->description();
    // Reached when the table was full; the default resolution describes the simulator with no
    // port.
    return formatInputDescription(InputResolution{}, address);
}

void releaseStatusPorts() {
    // Keeps the handler from holding a source while it is destroyed below. The override is left in
    // place.
    const InterruptsDisabled disabled;
    const std::lock_guard lock(selectMutex);
    const int count = selectedCount.load(std::memory_order_relaxed);
    selectedCount.store(0, std::memory_order_release);
    for (int i = 0; i < count; ++i) selected[static_cast<std::size_t>(i)].source.reset();
}

void useParportTree(const std::string& procRoot, const std::string& deviceRoot) {
    // Sources resolved from the old tree go first, so later selections look in the new one. This
    // call locks selectMutex itself, so it cannot move below the guard.
    releaseStatusPorts();
    const std::lock_guard lock(selectMutex);
    parportTree = ParportTree{procRoot, deviceRoot};
}

}  // namespace zap

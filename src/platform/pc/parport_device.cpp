#include "platform/pc/parport_device.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace zap {

namespace {

std::optional<int> parportNumber(const std::string& name) {
    constexpr std::string_view prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    int number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number < 0) return std::nullopt;
    return number;
}

// base-addr holds "<base>\t<ecp base>"; the first figure is the one we want.
std::optional<long> firstBaseAddress(const std::filesystem::path& file) {
    std::ifstream in(file);
    long base = -1;
    if (!(in >> base) || base < 0) return std::nullopt;
    return base;
}

// A signal nothing else here uses, whose default is to be ignored, so one
// that comes late does no harm.
constexpr int CLAIM_WAKE_SIGNAL = SIGURG;
// Between the wake-ups of a claim cut short: a signal that came before the
// call went to sleep is gone, so it is sent until the call returns.
constexpr std::chrono::milliseconds WAKE_AGAIN{20};

extern "C" void wakeClaim(int) {}

// PPCLAIM on a port someone else holds sleeps until they let it go, and
// sleeps inside the lock ppdev takes for every port, which stalls the
// holder's own reads too. So the wait is cut short by a signal to this
// thread: the port counts as busy.
int claimWithin(int fd, std::chrono::milliseconds wait) {
    struct sigaction wake {};
    struct sigaction saved {};
    wake.sa_handler = wakeClaim;
    sigemptyset(&wake.sa_mask);
    ::sigaction(CLAIM_WAKE_SIGNAL, &wake, &saved);
    sigset_t only{};
    sigset_t savedMask{};
    sigemptyset(&only);
    sigaddset(&only, CLAIM_WAKE_SIGNAL);
    ::pthread_sigmask(SIG_UNBLOCK, &only, &savedMask);

    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::atomic<bool> cutShort{false};
    const pthread_t claimer = ::pthread_self();
    std::thread waker([&] {
        std::unique_lock lock(mutex);
        if (returned.wait_for(lock, wait, [&] { return done; })) return;
        cutShort = true;
        do ::pthread_kill(claimer, CLAIM_WAKE_SIGNAL);
        while (!returned.wait_for(lock, WAKE_AGAIN, [&] { return done; }));
    });
    int error = 0;
    while (::ioctl(fd, PPCLAIM) < 0) {
        error = errno;
        // Another signal (a resize, say) ends the wait early; go on waiting.
        if (error != EINTR || cutShort) break;
        error = 0;
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_one();
    waker.join();
    ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    ::sigaction(CLAIM_WAKE_SIGNAL, &saved, nullptr);
    return error == EINTR && cutShort ? EBUSY : error;
}

}  // namespace

std::optional<int> findParport(const std::string& procRoot, std::uint16_t baseAddress) {
    std::error_code error;
    std::optional<int> found;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, error)) {
        const auto number = parportNumber(entry.path().filename().string());
        if (!number || (found && *found < *number)) continue;
        const auto base = firstBaseAddress(entry.path() / "base-addr");
        if (base && *base == baseAddress) found = number;
    }
    return found;
}

ParportOpening openParport(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return {-1, errno};
    if (const int error = claimWithin(fd, PARPORT_CLAIM_WAIT); error != 0) {
        ::close(fd);
        return {-1, error};
    }
    return {fd, 0};
}

std::optional<std::uint8_t> readParportStatus(int fd) {
    unsigned char status = 0;
    if (::ioctl(fd, PPRSTATUS, &status) < 0) return std::nullopt;
    return status;
}

void releaseParport(int fd) {
    if (fd < 0) return;
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
}

}  // namespace zap

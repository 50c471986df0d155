#include "platform/pc/parport_device.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>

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
// call went to sleep is gone, so one comes again until the call returns.
constexpr std::chrono::milliseconds WAKE_AGAIN{20};

extern "C" void wakeClaim(int) {}

timespec timespecOf(std::chrono::nanoseconds span) {
    return {static_cast<time_t>(span.count() / 1'000'000'000), static_cast<long>(span.count() % 1'000'000'000)};
}

// PPCLAIM on a port someone else holds sleeps until they let it go, and
// sleeps inside the lock ppdev takes for every port, so the holder's own
// reads and its release wait too: both would wait for good. A timer cuts
// the wait short with a signal to this thread, and the port counts as busy.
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

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = CLAIM_WAKE_SIGNAL;
    const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
#ifdef sigev_notify_thread_id
    event.sigev_notify_thread_id = thread;
#else
    event._sigev_un._tid = thread;
#endif
    const auto deadline = std::chrono::steady_clock::now() + wait;
    timer_t timer{};
    // Without a timer (none left to the process) the claim waits as long as it must.
    const bool timed = ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    if (timed) {
        itimerspec when{};
        when.it_value = timespecOf(wait);
        when.it_interval = timespecOf(WAKE_AGAIN);
        ::timer_settime(timer, 0, &when, nullptr);
    }
    int error = 0;
    while (::ioctl(fd, PPCLAIM) < 0) {
        error = errno;
        // Another signal (a resize, say) ends the wait early; go on waiting.
        if (error != EINTR || std::chrono::steady_clock::now() >= deadline) break;
        error = 0;
    }
    if (timed) ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    ::sigaction(CLAIM_WAKE_SIGNAL, &saved, nullptr);
    return error == EINTR ? EBUSY : error;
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

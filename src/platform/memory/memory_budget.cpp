/*
 * Keeps a process-wide count of the sample bytes held and refuses a request that would take it
 * past the budget. The budget is the machine's, measured once, unless a test has set its own. The
 * count is bookkeeping only: nothing is allocated or freed here, so each successful take needs a
 * matching give.
 */
#include "platform/memory/memory_budget.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace zap {

namespace {

std::atomic<std::uint64_t> inUse{0};
std::atomic<std::uint64_t> testBudget{0};

// MemAvailable in bytes, or 0 when the kernel does not say.
std::uint64_t availableBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return 0;
}

std::uint64_t limitBytes(int resource) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t machineBudget() {
    static std::once_flag once;
    static std::uint64_t budget = 0;
    // Measured once, so memory taken later does not shrink the budget it is counted against.
    std::call_once(once, [] {
        std::uint64_t available = availableBytes();
        // Leave the rest of the machine, and the program itself, a tenth.
        budget = available != 0 ? available / 10 * 9 : UINT64_MAX;
        for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
            const std::uint64_t limit = limitBytes(resource);
            // The smallest bound wins: 10 GB available gives 9 GB, then an 8 GB address-space
            // limit lowers it to 6.4 GB. Dividing first keeps a huge limit from overflowing.
            if (limit != UINT64_MAX && limit / 10 * 8 < budget) budget = limit / 10 * 8;
        }
    });
    return budget;
}

}  // namespace

std::uint64_t sampleMemoryBudgetBytes() {
    const std::uint64_t forTests = testBudget.load(std::memory_order_relaxed);
    return forTests != 0 ? forTests : machineBudget();
}

void takeSampleMemory(std::uint64_t bytes) {
    const std::uint64_t budget = sampleMemoryBudgetBytes();
    std::uint64_t used = inUse.load(std::memory_order_relaxed);
    // A failed exchange reloads used with the current count, so the check runs again and two
    // threads cannot both claim the same room.
    do {
        // Testing bytes against the budget first keeps the subtraction from wrapping. With budget
        // 100 and 70 used, 40 more is refused because 70 > 60.
        if (bytes > budget || used > budget - bytes) {
            char text[160];
            std::snprintf(text, sizeof text, "not enough memory: %.1f MB of samples held, %.1f MB more asked, %.1f MB in all",
                          static_cast<double>(used) / 1e6, static_cast<double>(bytes) / 1e6,
                          static_cast<double>(budget) / 1e6);
            throw SampleMemoryExhausted(text);
        }
    } while (!inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
}

// Pass exactly what was taken; more than is held would wrap the unsigned count.
void giveSampleMemory(std::uint64_t bytes) { inUse.fetch_sub(bytes, std::memory_order_relaxed); }

std::uint64_t sampleMemoryInUse() { return inUse.load(std::memory_order_relaxed); }

void setSampleMemoryBudgetForTests(std::uint64_t bytes) { testBudget.store(bytes, std::memory_order_relaxed); }

}  // namespace zap

#include "platform/pc/sampler_policy.h"

#include <dirent.h>
#include <grp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/pc/pc.h"

namespace zap {
namespace {

using namespace std::chrono_literals;

struct ThreadPolicy {
    int policy = -1;
    int priority = -1;
};

// What the kernel says the timer thread runs under, found by its name.
std::optional<ThreadPolicy> timerThreadPolicy() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return std::nullopt;
    std::optional<ThreadPolicy> found;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        // A thread can end between being listed and being read, in which case the open or the read
        // fails and the entry is passed over.
        if (!std::getline(comm, name) || name != "zap-timer") continue;
        const pid_t tid = std::atoi(entry->d_name);
        sched_param param{};
        // On Linux these calls accept a thread id, so they report this one thread and not the
        // whole process.
        if (sched_getparam(tid, &param) == 0) found = ThreadPolicy{sched_getscheduler(tid), param.sched_priority};
    }
    closedir(tasks);
    return found;
}

// Polls because the new policy need not be in force at the moment the call that changes the timer
// count returns.
bool policyBecomes(int policy) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<ThreadPolicy> now = timerThreadPolicy();
        if (now && now->policy == policy) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Asked of the kernel directly, on a thread of its own.
bool processMayRunRealTime() {
    bool allowed = false;
    // Trying it is the real test, since either a capability or a resource limit can grant the
    // right. The separate thread takes the real-time policy with it when it ends, and the caller's
    // own policy stays as it was.
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = SAMPLER_REAL_TIME_PRIORITY;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

TEST(SamplerPolicyTest, RealTimeWhileSleepingNormalWhileSpinning) {
    if (!processMayRunRealTime())
        GTEST_SKIP() << "this process may not use SCHED_FIFO (no CAP_SYS_NICE, RLIMIT_RTPRIO below "
                     << SAMPLER_REAL_TIME_PRIORITY << "); the unprivileged test covers what it does then";
    startPc();
    constexpr const char* SLEEPING = "real-time (SCHED_FIFO 10), sleeping";
    constexpr const char* SPINNING = "normal (SCHED_OTHER), spinning";
    struct Case {
        std::uint16_t count;  // 0: the BIOS rate
        const char* text;     // null: as the thread judges this machine
    };
    // The tick always sleeps, and 10 us leave no time to sleep in; between
    // them what the thread shows is the policy the kernel has for it.
    constexpr Case cases[] = {{0, SLEEPING}, {12, SPINNING}, {200, nullptr}, {59, nullptr}, {60, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        if (c.count == 0) {
            restoreTickRate();
        } else {
            setTimerCount(c.count);
        }
        const std::string text = samplerPolicyText();
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text);
        }
        ASSERT_TRUE(text == SLEEPING || text == SPINNING) << text;
        ASSERT_TRUE(policyBecomes(text == SLEEPING ? SCHED_FIFO : SCHED_OTHER));
        if (text == SLEEPING) {
            EXPECT_EQ(timerThreadPolicy()->priority, SAMPLER_REAL_TIME_PRIORITY);
        }
    }
    restoreTickRate();
}

// Gives up every right to real-time, starts the sampler and exits 0 when
// it runs normal and says so.
[[noreturn]] void runSamplerWithoutRealTimeRights() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
        std::fprintf(stderr, "cannot become nobody\n");
        std::exit(2);
    }
    if (processMayRunRealTime()) {
        std::fprintf(stderr, "still allowed real-time (CAP_SYS_NICE without root?)\n");
        std::exit(3);
    }
    startPc();
    const std::optional<ThreadPolicy> policy = timerThreadPolicy();
    const bool normal =
        policy && policy->policy == SCHED_OTHER && std::string(samplerPolicyText()) == "normal (SCHED_OTHER), sleeping";
    if (!normal) std::fprintf(stderr, "sampler policy: %s\n", samplerPolicyText());
    std::exit(normal ? 0 : 1);
}

// In a process of its own (the death test runs the binary anew), since the
// rights cannot be taken back once given up.
TEST(SamplerPolicyTest, WithoutTheRightToRealTimeTheSamplerStaysNormal) {
    // A plain fork copies just the calling thread, so a timer thread started by an earlier test
    // would be missing in the child. Starting the binary anew avoids that.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runSamplerWithoutRealTimeRights(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zap

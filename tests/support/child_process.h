#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace zap::testing {

// Runs body in a forked child and returns what it reports: empty for
// success, "skip: ..." for a case the machine cannot set up, anything else
// is a failure. gtest's own failures do not cross the fork, hence the text.
// With privateMounts the child first gets a mount namespace of its own, as
// root directly, otherwise through a user namespace where the kernel allows
// one, so whatever it mounts vanishes with it.
inline std::string inChildProcess(const std::function<std::string()>& body, bool privateMounts = false) {
    int reportPipe[2];
    if (pipe(reportPipe) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(reportPipe[0]);
        auto finish = [&](const std::string& report) {
            if (write(reportPipe[1], report.data(), report.size()) < 0) _exit(3);
            _exit(0);
        };
        if (privateMounts) {
            const uid_t uid = geteuid();
            const gid_t gid = getegid();
            if (unshare(CLONE_NEWNS) != 0) {
                if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    finish("skip: no mount namespace (" + std::string(std::strerror(errno)) + ")");
                auto put = [](const char* file, const std::string& text) {
                    const int fd = open(file, O_WRONLY);
                    const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                    if (fd >= 0) close(fd);
                    return ok;
                };
                if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                    !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                    finish("skip: cannot map the user namespace");
            }
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) finish("skip: cannot make mounts private");
        }
        finish(body());
    }
    close(reportPipe[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = read(reportPipe[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(n));
    close(reportPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed, status " + std::to_string(status) + ": " + report;
    return report;
}

}  // namespace zap::testing

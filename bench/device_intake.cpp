// A capture from libsigrok's demo device at its top speed (1 GHz asked:
// the demo then makes samples as fast as it can) and at a rate it keeps in
// real time, zapla capture and sigrok-cli -O null on the same device and
// count, taken in turn, each a whole process; then what zapla's process costs in CPU while it waits for
// a trigger that never comes on the demo at 1 MHz. Prints figures; never
// fails on them.
//   bench_device_intake [samples] [rounds] [seconds waiting]
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
    double wall = 0.0;
    double cpu = 0.0;
    int status = -1;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The command with its output thrown away: its wall time, and its CPU time
// (user and system, of it and its threads) from the kernel's accounting.
Run timed(const std::vector<std::string>& args) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// zapla is built beside the benchmark.
std::string zaplaBesideMe() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("./bench");
    return self.substr(0, self.rfind('/') + 1) + "zapla";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    const long long samples = argc > 1 ? std::atoll(argv[1]) : 200'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const double waiting = argc > 3 ? std::atof(argv[3]) : 5.0;
    const std::string zapla = zaplaBesideMe();
    // 1 GHz: the top of the demo's list, where it makes samples as fast as
    // a core can; 50 MHz: a rate it keeps in real time, as a device does.
    for (const char* rate : {"1g", "50m"}) {
        const long long n = std::string(rate) == "1g" ? samples : samples / 4;
        const std::string count = std::to_string(n);
        const std::vector<std::string> zap = {zapla, "capture", "--input", "sigrok:demo", "--rate", rate, "--samples",
                                              count, "--pretrigger", "0"};
        const std::vector<std::string> cli = {"sigrok-cli", "-d", "demo:analog_channels=0", "--config",
                                              std::string("samplerate=") + rate, "--samples", count, "-O", "null"};
        std::vector<double> zapWall, zapCpu, cliWall, cliCpu, ratio;
        timed(zap);
        timed(cli);
        for (int r = 0; r < rounds; ++r) {
            const Run a = timed(zap);
            const Run b = timed(cli);
            if (a.status != 0 || b.status != 0) {
                std::printf("a run failed: zapla exit %d, sigrok-cli exit %d\n", a.status, b.status);
                return 0;
            }
            zapWall.push_back(a.wall);
            zapCpu.push_back(a.cpu);
            cliWall.push_back(b.wall);
            cliCpu.push_back(b.cpu);
            ratio.push_back(a.wall / b.wall);
        }
        std::printf("demo device asked for %s Hz, %lld samples of 8 channels, %d rounds in turn (medians)\n", rate, n, rounds);
        std::printf("  zapla capture        %7.3f s wall %7.3f s cpu  %6.1f M samples/s\n", median(zapWall),
                    median(zapCpu), static_cast<double>(n) / median(zapWall) / 1e6);
        std::printf("  sigrok-cli -O null   %7.3f s wall %7.3f s cpu  %6.1f M samples/s\n", median(cliWall),
                    median(cliCpu), static_cast<double>(n) / median(cliWall) / 1e6);
        std::printf("  zapla / sigrok-cli wall, pair by pair: %.3f\n", median(ratio));
    }

    // Waiting for D0 and D1 to rise at one sample, which a Gray code never does.
    const Run wait = timed({zapla, "capture", "--input", "sigrok:demo:pattern=graycode", "--rate", "1m", "--trigger", "RR", "--timeout",
                            std::to_string(waiting)});
    std::printf("waiting for a trigger at 1 MHz for %.1f s: %.3f s cpu over %.3f s wall = %.1f %% of one core (exit %d)\n",
                waiting, wait.cpu, wait.wall, 100.0 * wait.cpu / wait.wall, wait.status);
    return 0;
}

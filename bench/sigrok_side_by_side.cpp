// ZAP beside sigrok-cli on the same deep file, in one run, in turns: a
// session file of 20 M samples (8 channels at 2 MHz, UART at 115200 baud on
// D0, unless another count is given) loaded, and decoded with the same
// libsigrokdecode; then zapla-export's --decode against sigrok-cli's -P as
// whole processes; a session sigrok-cli captured from its demo device
// loaded; and how soon a first decode of the port's 8192 samples answers
// once the worker has started with the program. Prints figures; never fails
// on them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "decode/decoder_library.h"
#include "files/capture_formats.h"
#include "files/file_request.h"
#include "support/decode_fixtures.h"
#include "support/rate_capture.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t RATE = 2'000'000;
constexpr int BAUD = 115200;
const std::string ZAP_UART = "uart:rx=0:baudrate=" + std::to_string(BAUD);
const std::string SIGROK_UART = "uart:rx=D0:baudrate=" + std::to_string(BAUD);

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A program's wall time, its output thrown away; negative when it failed.
double runMilliseconds(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = millisecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A line's level at sample i: 8N1 frames of a counting byte, back to back
// after an idle bit, at BAUD over RATE.
std::uint16_t uartWord(zap::SampleIndex i) {
    const double bitTime = static_cast<double>(RATE) / BAUD;
    const auto bit = static_cast<std::int64_t>(static_cast<double>(i) / bitTime);
    const std::int64_t frame = bit / 11;
    const std::int64_t inFrame = bit % 11;
    const auto byte = static_cast<unsigned>(frame & 0xFF);
    std::uint16_t rx = 1;
    if (inFrame == 1) rx = 0;
    else if (inFrame >= 2 && inFrame <= 9) rx = static_cast<std::uint16_t>((byte >> (inFrame - 2)) & 1);
    // The other channels count slowly, as a bus beside the line would.
    return static_cast<std::uint16_t>(rx | ((i >> 10) & 0xFE));
}

void report(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs, const char* theirName) {
    const double a = median(ours);
    const double b = median(theirs);
    std::printf("  %-44s ZAP %8.1f ms   %s %8.1f ms   ratio %.2f\n", what, a, theirName, b, b > 0 ? a / b : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // A first decode of the port's capture in this fresh process, the
    // worker having started with the program a moment before (a user
    // reading the menu): what the first D costs.
    {
        zap::prepareDecoders();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        zap::Capture port = zap::testing::idleCapture();
        zap::testing::putSerial(port, "HELLO", 3, 100);
        std::string problem;
        const auto start = Clock::now();
        zap::installedDecoders(problem);
        const zap::DecodeResult result =
            zap::decodeCapture(port, "uart:rx=3:baudrate=" + std::to_string(zap::testing::SERIAL_BAUD));
        const double first = millisecondsSince(start);
        if (result.status != zap::DecodeStatus::Decoded) std::printf("first decode: %s\n", result.message.c_str());
        std::printf("first D on the port's 8192 samples, 2 s after start-up: %.1f ms\n", first);
    }
    // The worker's own costs: samples of a quiet line handed over and
    // passed through the decoder's edge matching (nothing to decode), and a
    // worker started afresh (as every 100 decodes, and after a death).
    {
        std::string problem;
        zap::installedDecoders(problem);
        for (const zap::SampleIndex count : {zap::SampleIndex{8192}, zap::SampleIndex{20'000'000}}) {
            const zap::Capture quiet =
                zap::testing::rateCapture(count, 8, RATE, std::nullopt, [](zap::SampleIndex) { return std::uint16_t{1}; });
            std::vector<double> times;
            for (int round = 0; round < 3; ++round) {
                const auto start = Clock::now();
                zap::decodeCapture(quiet, ZAP_UART, {}, false);
                times.push_back(millisecondsSince(start));
            }
            std::printf("worker: %lld quiet samples handed over and matched: %.1f ms (median of 3)\n",
                        static_cast<long long>(count), median(times));
        }
        std::vector<double> restarts;
        zap::Capture port = zap::testing::idleCapture();
        for (int round = 0; round < 3; ++round) {
            zap::decoderWorker().stop();
            const auto start = Clock::now();
            zap::decodeCapture(port, "uart:rx=3:baudrate=" + std::to_string(zap::testing::SERIAL_BAUD), {}, false);
            restarts.push_back(millisecondsSince(start));
        }
        std::printf("worker: started afresh and a first decode of 8192 samples: %.1f ms (median of 3)\n", median(restarts));
    }

    const zap::SampleIndex samples = argc > 1 ? std::atoll(argv[1]) : 20'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    char folder[] = "/tmp/zap-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string file = std::string(folder) + "/uart.sr";
    {
        const zap::Capture capture = zap::testing::rateCapture(samples, 8, RATE, std::nullopt, uartWord);
        const zap::SaveOutcome saved = zap::saveCapture(file, zap::CaptureSettings{}, capture);
        if (saved.status != zap::SaveStatus::Saved) {
            std::printf("could not write %s: %s\n", file.c_str(), saved.problem.c_str());
            return 1;
        }
    }
    std::printf("%lld samples of 8 channels at %llu Hz, UART at %d baud on D0: %s, %.1f MB\n",
                static_cast<long long>(samples), static_cast<unsigned long long>(RATE), BAUD, file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    if (runMilliseconds({"sigrok-cli", "--version"}) < 0) {
        std::printf("sigrok-cli is not installed: nothing to compare with\n");
        return 0;
    }

    std::string problem;
    if (zap::installedDecoders(problem) == nullptr) std::printf("no decoders: %s\n", problem.c_str());

    std::vector<double> loadOurs, loadTheirs, decodeOurs, decodeTheirs, exportOurs, exportTheirs;
    std::size_t annotations = 0;
    // Built beside this benchmark.
    const std::string exporter = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zapla-export").string();
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        zap::LoadedCapture loaded = zap::loadCapture(zap::parseFileRequest(file));
        loadOurs.push_back(millisecondsSince(start));
        if (!loaded.ok) {
            std::printf("ZAP could not load it: %s\n", loaded.problem.c_str());
            return 1;
        }
        loadTheirs.push_back(runMilliseconds({"sigrok-cli", "-i", file, "-O", "null"}));

        start = Clock::now();
        const zap::DecodeResult decoded = zap::decodeCapture(loaded.capture, ZAP_UART);
        decodeOurs.push_back(millisecondsSince(start));
        annotations = decoded.annotations.size();
        if (decoded.status != zap::DecodeStatus::Decoded) std::printf("  ZAP's decode: %s\n", decoded.message.c_str());
        decodeTheirs.push_back(runMilliseconds({"sigrok-cli", "-i", file, "-P", SIGROK_UART, "-A", "uart=rx-data"}));

        exportOurs.push_back(runMilliseconds({exporter, file, "--decode", ZAP_UART, "--annotations", "/dev/null"}));
        exportTheirs.push_back(runMilliseconds({"sigrok-cli", "-i", file, "-P", SIGROK_UART}));
    }
    std::printf("medians of %d rounds, in turns:\n", rounds);
    report("load (ZAP in process, sigrok-cli -O null)", loadOurs, loadTheirs, "sigrok-cli");
    report("UART decode (ZAP's worker, sigrok-cli -P)", decodeOurs, decodeTheirs, "sigrok-cli");
    report("load + decode (ZAP in process)", [&] {
        std::vector<double> sum;
        for (std::size_t k = 0; k < loadOurs.size(); ++k) sum.push_back(loadOurs[k] + decodeOurs[k]);
        return sum;
    }(), decodeTheirs, "sigrok-cli");
    report("zapla-export --decode, whole process", exportOurs, exportTheirs, "sigrok-cli");
    std::printf("  ZAP's decode gave %zu annotations\n", annotations);

    // A session sigrok-cli captured itself: its srzip output keeps the
    // demo's 4 KB packets, thousands of members where ZAP's has a few.
    const std::string captured = std::string(folder) + "/demo.sr";
    if (runMilliseconds({"sigrok-cli", "-d", "demo:logic_channels=8:analog_channels=0", "--config", "samplerate=2m",
                         "--samples", std::to_string(samples), "-o", captured}) >= 0) {
        std::vector<double> ours, theirs;
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            const zap::LoadedCapture loaded = zap::loadCapture(zap::parseFileRequest(captured));
            ours.push_back(millisecondsSince(start));
            if (!loaded.ok) {
                std::printf("ZAP could not load %s: %s\n", captured.c_str(), loaded.problem.c_str());
                break;
            }
            theirs.push_back(runMilliseconds({"sigrok-cli", "-i", captured, "-O", "null"}));
        }
        std::printf("%lld samples sigrok-cli captured from its demo device, %.1f MB:\n", static_cast<long long>(samples),
                    static_cast<double>(std::filesystem::file_size(captured)) / 1e6);
        report("load (ZAP in process, sigrok-cli -O null)", ours, theirs, "sigrok-cli");
    }

    std::filesystem::remove_all(folder);
    return 0;
}

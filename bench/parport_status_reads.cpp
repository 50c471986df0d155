// What one PPRSTATUS costs: finds the port the way a capture does, then
// reads its status register back to back. Run it where a parport exists
// (the QEMU guest of tests/hw); prints figures, never fails on them.
//
//   bench_parport_status_reads [lpt1|lpt2] [seconds]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/pc.h"
#include "platform/pc/status_port.h"

int main(int argc, char** argv) {
    const bool lpt2 = argc > 1 && std::strcmp(argv[1], "lpt2") == 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    const std::uint16_t address = lpt2 ? zap::LPT2_STATUS_ADDRESS : zap::LPT1_STATUS_ADDRESS;

    const zap::InputResolution input = zap::resolveStatusPort(zap::ParportTree{}, address);
    std::printf("%s\n", zap::formatInputDescription(input, address).c_str());
    if (input.source != zap::InputSource::parport) return 0;

    const std::int64_t start = zap::monotonicNanoseconds();
    const auto until = start + static_cast<std::int64_t>(seconds * 1e9);
    long reads = 0;
    long failures = 0;
    unsigned last = 0;
    std::int64_t now = start;
    while (now < until) {
        // The clock is read once per 64 so it does not dominate the loop.
        for (int i = 0; i < 64; ++i) {
            if (const auto status = zap::readParportStatus(input.fd)) last = *status;
            else ++failures;
        }
        reads += 64;
        now = zap::monotonicNanoseconds();
    }
    zap::releaseParport(input.fd);
    const double elapsed = static_cast<double>(now - start) / 1e9;
    std::printf("PPRSTATUS: %ld reads in %.2f s, %.0f per second, %.2f us each, %ld failed, last 0x%02x\n", reads,
                elapsed, static_cast<double>(reads) / elapsed, elapsed * 1e6 / static_cast<double>(reads), failures,
                last);
    return 0;
}

// Protocol decoding through libsigrokdecode: the first use (Python and every
// installed decoder loaded), then whole 8192-sample captures decoded with
// uart and with spi once the library is in. Prints figures; never fails on
// them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/decoder_library.h"
#include "support/decode_fixtures.h"

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* what, const zap::Capture& capture, const std::string& setting, int runs) {
    std::vector<double> times;
    std::size_t annotations = 0;
    for (int k = 0; k < runs; ++k) {
        const auto start = std::chrono::steady_clock::now();
        const zap::DecodeResult result = zap::decodeCapture(capture, setting);
        times.push_back(millisecondsSince(start));
        if (result.status != zap::DecodeStatus::Decoded) {
            std::printf("  %s: %s\n", what, result.message.c_str());
            return;
        }
        annotations = result.annotations.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-34s %6zu annotations: median %7.2f ms, best %7.2f ms, worst %7.2f ms (target 50 ms)\n", what,
                annotations, times[times.size() / 2], times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!zap::decodersBuiltIn()) {
        std::printf("built without libsigrokdecode: nothing to measure\n");
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string problem;
    const std::vector<zap::DecoderInfo>* installed = zap::installedDecoders(problem);
    const double firstUse = millisecondsSince(start);
    if (installed == nullptr) {
        std::printf("the decoder library did not start: %s\n", problem.c_str());
        return 0;
    }
    std::printf("first use: Python and %zu decoders loaded in %.1f ms (target 1000 ms)\n", installed->size(), firstUse);

    // Every sample of the array carries traffic: serial frames end to end
    // on channel 3, SPI transfers of 5A C3 on 0..2.
    zap::Capture serial = zap::testing::idleCapture();
    for (int at = 0; at + 11 * 11 * zap::testing::SERIAL_SAMPLES_PER_BIT < zap::RING_SIZE;)
        at = zap::testing::putSerial(serial, "HELLO ZAP\r\n", 3, at);
    zap::Capture spi = zap::testing::idleCapture();
    for (int at = 0; at + 160 < zap::RING_SIZE; at += 160) zap::testing::putSpi(spi, {0x5A, 0xC3}, at);

    std::printf("whole captures (%d samples), %d runs each:\n", zap::RING_SIZE, runs);
    measure("uart:rx=3:baudrate=298", serial, "uart:rx=3:baudrate=" + std::to_string(zap::testing::SERIAL_BAUD), runs);
    measure("spi:clk=0:mosi=1:cs=2", spi, "spi:clk=0:mosi=1:cs=2", runs);
    return 0;
}

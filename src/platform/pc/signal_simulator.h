#pragma once

#include <cstdint>

namespace zap {

// A small device under test on the five status lines, periodic with 0.5 s:
//   channel 3 (ACK, bit 6): "HELLO ZAP\r\n" at 300 baud 8N1 from p = 0, idle high
//   channels 0-2 (bits 3-5): SPI mode 0 word 0x5AC3 (SCK, MOSI, CS# low 0.400-0.434 s)
//   channel 4 (BUSY, bit 7): high for the first 0.25 s; the port reads it inverted
inline constexpr std::int64_t SIMULATOR_PERIOD_NS = 500'000'000;
inline constexpr char SIMULATOR_MESSAGE[] = "HELLO ZAP\r\n";
inline constexpr int SIMULATOR_BAUD = 300;
inline constexpr std::uint16_t SIMULATOR_SPI_WORD = 0x5AC3;

struct SimulatorLines {
    bool sck, mosi, chipSelect, serial, frame;
};

// The lines at time t (nanoseconds since the simulator started).
constexpr SimulatorLines simulatorLinesAt(std::int64_t t) {
    const std::int64_t p = ((t % SIMULATOR_PERIOD_NS) + SIMULATOR_PERIOD_NS) % SIMULATOR_PERIOD_NS;
    SimulatorLines lines{false, false, true, true, p < SIMULATOR_PERIOD_NS / 2};

    constexpr int messageBits = static_cast<int>(sizeof SIMULATOR_MESSAGE - 1) * 10;
    const std::int64_t bit = p * SIMULATOR_BAUD / 1'000'000'000;
    if (bit < messageBits) {
        const int place = static_cast<int>(bit % 10);
        const auto byte = static_cast<unsigned char>(SIMULATOR_MESSAGE[bit / 10]);
        if (place == 0) lines.serial = false;
        else if (place <= 8) lines.serial = ((byte >> (place - 1)) & 1) != 0;
    }

    constexpr std::int64_t ms = 1'000'000;
    lines.chipSelect = !(p >= 400 * ms && p < 434 * ms);
    if (p >= 401 * ms && p < 433 * ms) {
        const std::int64_t cell = (p - 401 * ms) / (2 * ms);
        lines.sck = (p - 401 * ms) % (2 * ms) >= ms;
        lines.mosi = ((SIMULATOR_SPI_WORD >> (15 - cell)) & 1) != 0;
    }
    return lines;
}

// The status register as the port shows those lines: channel k in bit k + 3,
// BUSY inverted, bits 0-2 reading 1.
constexpr std::uint8_t simulatorStatusByte(std::int64_t t) {
    const SimulatorLines l = simulatorLinesAt(t);
    return static_cast<std::uint8_t>(0x07 | (l.sck ? 0x08 : 0) | (l.mosi ? 0x10 : 0) | (l.chipSelect ? 0x20 : 0) |
                                     (l.serial ? 0x40 : 0) | (l.frame ? 0 : 0x80));
}

// Nanoseconds since the simulator started (its first use).
std::int64_t simulatorElapsedNanoseconds();
// Tests: let the simulator's time 0 be this monotonic time.
void setSimulatorStartForTests(std::int64_t monotonicNs);

}  // namespace zap

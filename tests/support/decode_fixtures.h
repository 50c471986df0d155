#pragma once

#include <cstdint>
#include <string_view>

#include "app/start_up.h"
#include "model/capture.h"

namespace zap::testing {

// Captures at the start-up clock (167.71 us a sample, 5963 Hz) with every
// line idle high, the whole array valid.
inline constexpr int SERIAL_SAMPLES_PER_BIT = 20;
inline constexpr int SERIAL_BAUD = 298;  // 5963 Hz / 20 samples a bit

// The settings start-up gives, which the fixtures' captures are taken with.
inline CaptureSettings startUpSettings() { return startUpValues(ConfigurationValues{0x379, 200}).settings; }

inline Capture idleCapture() {
    Capture capture = startUpValues(ConfigurationValues{0x379, 200}).capture;
    capture.fillSamples(0x1F);
    capture.firstIndex = 0;
    capture.lastIndex = RING_SIZE - 1;
    return capture;
}

inline void setLine(Capture& capture, int channel, int from, int count, bool high) {
    for (int i = from; i < from + count && i < RING_SIZE; ++i) {
        const std::uint16_t word = capture.sample(i);
        capture.setSample(i, static_cast<std::uint16_t>(high ? word | (1u << channel) : word & ~(1u << channel)));
    }
}

// 8N1 frames of text on channel from startIndex, one idle bit between frames.
// Returns the index after the last stop bit.
inline int putSerial(Capture& capture, std::string_view text, int channel, int startIndex) {
    int at = startIndex;
    for (char c : text) {
        setLine(capture, channel, at, SERIAL_SAMPLES_PER_BIT, false);
        at += SERIAL_SAMPLES_PER_BIT;
        for (int bit = 0; bit < 8; ++bit, at += SERIAL_SAMPLES_PER_BIT)
            setLine(capture, channel, at, SERIAL_SAMPLES_PER_BIT, ((static_cast<unsigned char>(c) >> bit) & 1) != 0);
        at += 2 * SERIAL_SAMPLES_PER_BIT;
    }
    return at;
}

// An SPI mode-0 transfer of bytes, most significant bit first: clock on
// channel 0 (low from startIndex on), MOSI on 1, chip select on 2, four
// samples a clock phase.
inline void putSpi(Capture& capture, std::initializer_list<std::uint8_t> bytes, int startIndex) {
    constexpr int PHASE = 4;
    setLine(capture, 0, startIndex, RING_SIZE - startIndex, false);
    int at = startIndex;
    setLine(capture, 2, at, static_cast<int>(bytes.size()) * 16 * PHASE + 4 * PHASE, false);
    at += 2 * PHASE;
    for (std::uint8_t byte : bytes)
        for (int bit = 7; bit >= 0; --bit) {
            setLine(capture, 1, at, 2 * PHASE, ((byte >> bit) & 1) != 0);
            setLine(capture, 0, at + PHASE, PHASE, true);
            at += 2 * PHASE;
        }
}

}  // namespace zap::testing

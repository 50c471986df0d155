#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace zap {

inline constexpr int RING_SIZE = 8192;
inline constexpr std::uint16_t POST_TRIGGER_SAMPLES = 4096;
inline constexpr int TRIGGER_INDEX = 4094;
inline constexpr double TIMER_RATE_X2 = 2.385;
inline constexpr int CHANNEL_COUNT = 5;

// Factor of samplePeriod for clock codes 7..3; 0 for codes that have none.
constexpr float periodMultiplier(int clockCode) {
    switch (clockCode) {
        case 7: return 2.0f;
        case 6: return 4.0f;
        case 5: return 8.0f;
        case 4: return 16.0f;
        case 3: return 32.0f;
        default: return 0.0f;
    }
}

constexpr bool isClockCode(int clockCode) { return clockCode >= 3 && clockCode <= 7; }

// One capture with the settings it was taken with: what a data file holds,
// what the views show, and what the menu edits before the next run.
struct Capture {
    float clockRate = 0.0f;
    std::int16_t clockSelect = 0;
    std::uint16_t triggerPattern = 0;
    std::uint16_t triggerDontCare = 0;
    std::int16_t triggerHoldClocks = 0;
    std::int16_t firstIndex = 0;
    std::int16_t lastIndex = 0;
    std::array<std::uint16_t, RING_SIZE> samples{};
    // Channels 0..4 (bit j for channel j) that trigger on a rising or a
    // falling edge; the level words hold the level after the edge.
    std::uint8_t triggerRising = 0;
    std::uint8_t triggerFalling = 0;
    // A run stopped before its trigger: no sample is clock 0.
    bool noTrigger = false;
    // Kept samples whose timer delivery came late, and which of them are
    // known (a data file can hold the count with only part of the marks).
    std::uint16_t lateSampleCount = 0;
    std::bitset<RING_SIZE> lateSamples;
    // Derived from clockRate and clockSelect by samplePeriodFor; kept so the
    // views read it rather than recompute it.
    float samplePeriod = 0.0f;

    bool operator==(const Capture&) const = default;
};

// clockRate from a timer count taken as unsigned; a count of 0 has no rate
// and gives 0, which every user of clockRate treats as "no rate".
float clockRateForDivisor(std::uint16_t timerDivisor);

// Microseconds between samples at this rate and clock code; 0 when the rate
// has no period (only a loaded data file can bring one).
float samplePeriodFor(float clockRate, int clockSelect);

// Brings samplePeriod up to date with clockRate and clockSelect.
void updateSamplePeriod(Capture& capture);
inline Capture withSamplePeriod(Capture capture) {
    updateSamplePeriod(capture);
    return capture;
}

constexpr bool hasSamples(const Capture& capture) { return capture.firstIndex <= capture.lastIndex; }

// Samples from the trigger sample, which is clock 0.
constexpr std::int16_t sampleClock(int index) { return static_cast<std::int16_t>(index - TRIGGER_INDEX); }
// Milliseconds from the trigger sample: the single-precision period widened
// before the product, as the listing shows it.
constexpr double sampleTime(std::int16_t clock, float samplePeriod) {
    return static_cast<double>(clock) * static_cast<double>(samplePeriod) / 1000.0;
}

}  // namespace zap

#pragma once

#include <array>
#include <atomic>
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

// The one record of settings, capture machinery and samples. The fields the
// sampling handler shares with the foreground are atomics, so "load every
// field, then set capturing last; poll only capturing" is also sound under the
// C++ memory model.
struct AnalyzerState {
    // Settings
    std::atomic<std::uint16_t> portAddress{0};
    std::uint16_t timerDivisor = 0;
    std::int16_t channelCount = 0;
    std::int16_t clockSelect = 0;
    std::uint16_t triggerPattern = 0;
    std::uint16_t triggerDontCare = 0;
    std::int16_t triggerHoldClocks = 0;

    // Capture machinery, shared with samplingHandler
    std::array<std::atomic<std::uint8_t>, RING_SIZE> ring{};
    std::atomic<std::uint16_t> ringIndex{0};
    std::atomic<std::uint8_t> ringWrapped{0};
    std::atomic<std::uint8_t> capturing{0};
    std::atomic<std::uint8_t> triggered{0};
    std::atomic<std::uint8_t> triggerMaskByte{0};
    std::atomic<std::uint8_t> triggerValueByte{0};
    std::atomic<std::uint16_t> postTriggerCount{0};

    // Samples
    std::array<std::uint16_t, RING_SIZE> samples{};
    std::int16_t firstIndex = 0;
    std::int16_t lastIndex = 0;

    // Rate figures
    float clockRate = 0.0f;
    float samplePeriod = 0.0f;
};

AnalyzerState& analyzerState();

// Back to the all-zero record of process start; for tests only.
void resetAnalyzerStateForTests();

// clockRate from a timer count taken as unsigned; a count of 0 has no rate
// and gives 0, which every user of clockRate treats as "no rate".
float clockRateForDivisor(std::uint16_t timerDivisor);

void recomputeSamplePeriod();

}  // namespace zap

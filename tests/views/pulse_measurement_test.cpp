/*
 * Checks how runs of equal samples on one channel are measured, and how the results read as text.
 * Small captures are built from bit lists, so the expected widths can be counted by hand. The
 * first tests compare the numbers and the neighbouring changes; the later ones compare the marker
 * and measurement rows formatted from such captures. Each test builds its own captures, so none
 * depends on another having run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "views/measurement_text.h"
#include "views/pulse_measurement.h"

namespace zap {
namespace {

// Channel 1 holds the bits from index `at`; the capture spans exactly them.
Capture captureOf(const std::vector<int>& bits, int at = 100) {
    Capture capture;
    // A bit of 1 is stored as the word 2, so the other channels stay low and the calls below must
    // pass channel 1.
    for (std::size_t i = 0; i < bits.size(); ++i)
        capture.setSample(at + static_cast<SampleIndex>(i), static_cast<std::uint16_t>(bits[i] << 1));
    capture.firstIndex = static_cast<std::int16_t>(at);
    // The last index is inclusive: 12 bits from 100 span 100 to 111. An empty list would put it
    // one below the first.
    capture.lastIndex = static_cast<std::int16_t>(at + static_cast<int>(bits.size()) - 1);
    capture.timeBase = TimeBase::ofTimerPeriod(100.0f);
    return capture;
}

TEST(PulseMeasurement, RunsWidthsPeriodsAndDuty) {
    const std::vector<int> square = {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
    const std::vector<int> pulses = {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    struct Case {
        const char* what;
        std::vector<int> bits;
        int offset;  // of the index from the capture's first sample
        // The values are level, run width, opposite run's width, period and duty. In `pulses`,
        // offset 9 lies in the low run 8 to 11: width 4, next pulse 1, period 5, duty 1/5 = 20 %,
        // the high share even for a low run. A run cut by the capture's edge has no width, hence
        // no period or duty.
        std::optional<PulseMeasurement> expected;
    } const cases[] = {
        {"square wave, high run", square, 4, PulseMeasurement{true, 2, 2, 4, 50.0}},
        {"square wave, low run", square, 7, PulseMeasurement{false, 2, 2, 4, 50.0}},
        {"run touching the start: its width unknown", square, 1, PulseMeasurement{true, {}, 2, {}, {}}},
        {"run touching the end: opposite is the run before", square, 11, PulseMeasurement{false, {}, 2, {}, {}}},
        {"last whole run: the run after is cut, the one before is taken", square, 8,
         PulseMeasurement{true, 2, 2, 4, 50.0}},
        {"constant channel", {1, 1, 1, 1, 1}, 2, PulseMeasurement{true, {}, {}, {}, {}}},
        {"one-sample pulse in a train", pulses, 7, PulseMeasurement{true, 1, 4, 5, 20.0}},
        {"low between one-sample pulses", pulses, 9, PulseMeasurement{false, 4, 1, 5, 20.0}},
        {"a lone one-sample pulse", {0, 0, 0, 1, 0, 0}, 3, PulseMeasurement{true, 1, {}, {}, {}}},
        {"outside the capture", square, -1, std::nullopt},
        {"past the capture", square, 12, std::nullopt},
    };
    for (const Case& c : cases) {
        const Capture capture = captureOf(c.bits);
        EXPECT_EQ(measurePulse(capture, 1, 100 + c.offset), c.expected) << c.what;
    }
}

// Both searches are strict: from 102, itself a change, the next is 105 and there is no previous.
// An index outside the capture still finds the nearest change on the side searched.
TEST(PulseMeasurement, ChangesInsideTheCapture) {
    const Capture capture = captureOf({1, 1, 0, 0, 0, 1});  // changes at 102 and 105
    struct Case {
        int index;
        std::optional<int> next, previous;
    } const cases[] = {
        {100, 102, std::nullopt}, {101, 102, std::nullopt}, {102, 105, std::nullopt}, {103, 105, 102},
        {105, std::nullopt, 102}, {0, 102, std::nullopt},   {9000, std::nullopt, 105}, {-5, 102, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextChange(capture, 1, c.index), c.next) << c.index;
        EXPECT_EQ(previousChange(capture, 1, c.index), c.previous) << c.index;
    }
    // A first index above the last makes the range empty, so even index 150, between the two, has
    // no measurement.
    Capture none = capture;
    none.firstIndex = 200;
    none.lastIndex = 100;
    EXPECT_EQ(nextChange(none, 1, 0), std::nullopt);
    EXPECT_EQ(measurePulse(none, 1, 150), std::nullopt);
}

// Durations keep four significant digits and frequencies three. Rounding can carry into another
// digit or unit: 99.9996 us reads 100.0 us, and 999.7 Hz reads 1.00 kHz.
TEST(MeasurementText, DurationsAndFrequenciesInUnitsThatFit) {
    struct Duration {
        double microseconds;
        const char* text;
    } const durations[] = {
        {670.85956, "0.671 ms"}, {1677.1489, "1.677 ms"}, {83.857, "83.86 us"}, {4.1928, "4.193 us"},
        {499963.0, "500.0 ms"},  {1373919.0, "1.374 s"},  {-1677.1489, "-1.677 ms"}, {99.9996, "100.0 us"},
        {0.0, "0.000 us"},       {9999.6, "10.00 ms"},
    };
    std::array<char, QUANTITY_TEXT_SIZE> buffer{};
    for (const Duration& d : durations) EXPECT_STREQ(durationText(d.microseconds, buffer), d.text) << d.microseconds;
    struct Frequency {
        double hertz;
        const char* text;
    } const frequencies[] = {
        {1490.62, "1.49 kHz"}, {596.25, "596 Hz"}, {2.0, "2.00 Hz"}, {5962.4, "5.96 kHz"},
        {999.7, "1.00 kHz"},   {12.34, "12.3 Hz"}, {2.5e6, "2.50 MHz"},
    };
    for (const Frequency& f : frequencies) EXPECT_STREQ(frequencyText(f.hertz, buffer), f.text) << f.hertz;
}

TEST(MeasurementText, RowsOfTheMarkerAndTheMeasurement) {
    Capture capture = captureOf({1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0});
    capture.timeBase = TimeBase::ofTimerPeriod(167.71489f);
    std::array<char, MEASUREMENT_ROW_SIZE> row{};
    // Ten samples of 167.71489 us make 1.677 ms, and its inverse is 596 Hz. These indices lie
    // outside the captured samples, which the marker row does not need.
    EXPECT_STREQ(markerRowText(capture, TRIGGER_INDEX, TRIGGER_INDEX + 10, row), "MARKER    +0  DELTA +10  1.677 ms  596 Hz");
    // The delta runs from marker to cursor, so it is negative here, while the frequency comes from
    // its magnitude.
    EXPECT_STREQ(markerRowText(capture, TRIGGER_INDEX + 3, TRIGGER_INDEX, row), "MARKER    +3  DELTA -3  -0.503 ms  1.99 kHz");
    // A zero delta has no inverse, so a dash replaces the frequency.
    EXPECT_STREQ(markerRowText(capture, 5, 5, row), "MARKER -4089  DELTA +0  0.000 us  -");
    EXPECT_STREQ(measurementRowText(capture, 1, 104, row),
                 "HIGH 2 0.335 ms  LOW 2 0.335 ms  PERIOD 4 0.671 ms 1.49 kHz  DUTY 50 %");
    // Index 100 is in the run cut by the capture's start; each unknown count, time, frequency or
    // duty gets its own dash.
    EXPECT_STREQ(measurementRowText(capture, 1, 100, row), "HIGH - -  LOW 2 0.335 ms  PERIOD - - -  DUTY -");
    EXPECT_STREQ(measurementRowText(capture, 1, 50, row), "CHANNEL 1: NO SAMPLE HERE");
    // Without a sample period the counts stand alone.
    capture.timeBase = TimeBase::ofTimerPeriod(0.0f);
    // Duty survives because it needs just the counts, 2 of 4.
    EXPECT_STREQ(measurementRowText(capture, 1, 104, row), "HIGH 2 -  LOW 2 -  PERIOD 4 - -  DUTY 50 %");
    // The widest row of a capture still fits the picture's 80 characters.
    Capture wide;
    // Each cycle is 1490 high and 1491 low samples. Index 3000 falls in the high run 2981 to 4470,
    // whole and followed by a whole low run, so every field is filled with wide numbers.
    for (int i = 0; i < RING_SIZE; ++i) wide.setSample(i, (i % 2981) < 1490 ? 2 : 0);
    wide.firstIndex = 0;
    wide.lastIndex = 8191;
    wide.timeBase = TimeBase::ofTimerPeriod(167.71489f);
    const std::string text = measurementRowText(wide, 1, 3000, row);
    EXPECT_EQ(text, "HIGH 1490 249.9 ms  LOW 1491 250.1 ms  PERIOD 2981 500.0 ms 2.00 Hz  DUTY 50 %");
    EXPECT_LE(text.size(), 80u);
}

}  // namespace
}  // namespace zap

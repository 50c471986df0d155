#pragma once

#include <cstddef>
#include <span>

#include "model/capture.h"

namespace zap {

inline constexpr std::size_t QUANTITY_TEXT_SIZE = 24;
// Room for any row these functions write; the picture shows 80 characters.
inline constexpr std::size_t MEASUREMENT_ROW_SIZE = 256;

// A time in the unit that fits (us below 0.1 ms, ms below 1 s, then s),
// four significant digits and at most three decimals: "0.671 ms",
// "83.86 us", "1.374 s". A minus sign only when negative.
char* durationText(double microseconds, std::span<char, QUANTITY_TEXT_SIZE> buffer);
// A frequency in Hz, kHz or MHz with three significant digits: "1.49 kHz", "596 Hz".
char* frequencyText(double hertz, std::span<char, QUANTITY_TEXT_SIZE> buffer);

// "MARKER   +0  DELTA +10  1.677 ms  596 Hz": the marker's CLOCK, then the
// cursor's distance from it in samples and in time, and 1 over that time.
char* markerRowText(const Capture& capture, SampleIndex markerIndex, SampleIndex cursorIndex,
                    std::span<char, MEASUREMENT_ROW_SIZE> buffer);

// "HIGH 2 0.335 ms  LOW 2 0.335 ms  PERIOD 4 0.671 ms 1.49 kHz  DUTY 50 %":
// the channel's run that the cursor stands in, "-" for what the capture
// does not hold.
char* measurementRowText(const Capture& capture, int channel, SampleIndex cursorIndex,
                         std::span<char, MEASUREMENT_ROW_SIZE> buffer);

}  // namespace zap

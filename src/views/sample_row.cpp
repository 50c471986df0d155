/*
 * Formats one captured sample as a line of text, either in the fixed form of the timer's capture
 * or in columns sized for the capture at hand. sampleRowLayoutFor measures the capture, and both
 * the row and the heading functions read its result, so one layout has to serve a whole page or
 * the columns drift apart. Row text goes into a buffer the caller provides, and the returned
 * pointer is that same buffer.
 */
#include "views/sample_row.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/bit_groups.h"

namespace zap {

namespace {

// Decimal digits without the sign; zero counts as one digit.
int digitsOf(SampleIndex value) {
    int digits = 1;
    for (SampleIndex v = value < 0 ? -value : value; v >= 10; v /= 10) ++digits;
    return digits;
}

}  // namespace

char* sampleBitsText(std::uint16_t word, std::span<char, SAMPLE_BITS_TEXT_SIZE> buffer) {
    return bitGroupsText(word, 0, 16, buffer);
}

char* sampleRowText(int index, std::uint16_t word, float samplePeriod, std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer,
                    int clockOrigin) {
    const SampleRow row = sampleRow(index, word, samplePeriod, clockOrigin);
    std::array<char, SAMPLE_BITS_TEXT_SIZE> bits{};
    std::snprintf(buffer.data(), buffer.size(), SAMPLE_ROW_FORMAT, static_cast<int>(row.clock), row.time,
                  static_cast<unsigned>(row.data), sampleBitsText(row.data, bits));
    return buffer.data();
}

SampleRowLayout sampleRowLayoutFor(const Capture& capture) {
    SampleRowLayout layout;
    if (capture.timeBase.isTimer()) return layout;
    layout.timerRow = false;
    const SampleIndex first = 0 - capture.clockOrigin;
    const SampleIndex last = capture.sampleCount() - 1 - capture.clockOrigin;
    // One column beyond the digits is for the sign that %+ prints. Clocks from -1000 to 123456
    // give six digits and a width of 7.
    layout.clockWidth = std::max(5, 1 + std::max(digitsOf(first), digitsOf(last)));
    const std::uint64_t rate = capture.timeBase.rateHz();
    // Decimals of a millisecond until one sample's step shows.
    layout.timeDecimals = 3;
    // At 24 MHz a step is about 0.0000417 ms: 3 and 4 decimals are still too coarse, 5 are not, so
    // the loop ends at 5.
    while (rate > 0 && layout.timeDecimals < 9 && std::pow(10.0, -layout.timeDecimals) > 1e3 / static_cast<double>(rate))
        ++layout.timeDecimals;
    const double widest = std::max(std::abs(capture.timeOf(0)), std::abs(capture.timeOf(capture.sampleCount() - 1)));
    // Below 1 ms the logarithm would be negative, or minus infinity for zero, so one whole digit
    // is taken outright. 250 ms gives 3.
    const int whole = widest >= 1.0 ? static_cast<int>(std::floor(std::log10(widest))) + 1 : 1;
    layout.timeWidth = std::max(11, 2 + whole + 1 + layout.timeDecimals);
    layout.bits = std::clamp(capture.channelCount, 1, MAX_CHANNELS);
    // Rounds up to whole hex digits: 9 channels need (9 + 3) / 4 = 3.
    layout.hexDigits = (layout.bits + 3) / 4;
    return layout;
}

char* sampleRowText(const Capture& capture, const SampleRowLayout& layout, SampleIndex index,
                    std::span<char, SAMPLE_ROW_TEXT_SIZE> buffer) {
    const std::uint16_t word = capture.sampleOrZero(index);
    if (layout.timerRow)
        return sampleRowText(static_cast<int>(index), word, capture.timeBase.timerPeriod(), buffer,
                             static_cast<int>(capture.clockOrigin));
    std::array<char, SAMPLE_BITS_TEXT_SIZE> bits{};
    bitGroupsText(word, 0, layout.bits, bits);
    const auto clock = static_cast<long long>(capture.clockOf(index));
    if (capture.timeBase.known())
        std::snprintf(buffer.data(), buffer.size(), "%+*lld%+*.*f     %0*x   %s", layout.clockWidth, clock, layout.timeWidth,
                      layout.timeDecimals, capture.timeOf(index), layout.hexDigits, static_cast<unsigned>(word), bits.data());
    else
        std::snprintf(buffer.data(), buffer.size(), "%+*lld%*s     %0*x   %s", layout.clockWidth, clock, layout.timeWidth, "-",
                      layout.hexDigits, static_cast<unsigned>(word), bits.data());
    return buffer.data();
}

std::string sampleRowHeading(const SampleRowLayout& layout) {
    if (layout.timerRow) return "CLOCK      TIME      DATA";
    char heading[96];
    std::snprintf(heading, sizeof heading, "%-*s%*s     %s", layout.clockWidth, "CLOCK", layout.timeWidth - 1, "TIME ms", "DATA");
    return heading;
}

}  // namespace zap

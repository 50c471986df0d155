/*
 * Builds value change dump text from a capture: a header with the timescale and one wire per
 * channel, then the starting levels, then a timestamp and new levels at each sample where a
 * channel changed. The sample period decides the timescale first, because each time printed
 * afterwards is counted in those units. Output is appended to out, and a capture without a usable
 * period is refused before anything is appended.
 */
#include "export/vcd_writer.h"

#include <cmath>
#include <cstdio>

#include "version.h"

namespace zap {

namespace {

constexpr char WIRE_CODES[CHANNEL_COUNT] = {'a', 'b', 'c', 'd', 'e'};

void appendFormatted(std::string& out, const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    out += line;
}

const char* timescaleText(int unitsPerMicrosecond) {
    switch (unitsPerMicrosecond) {
        case 1: return "1 us";
        case 10: return "100 ns";
        case 100: return "10 ns";
        default: return "1 ns";
    }
}

void appendChanges(std::string& out, std::uint16_t word, std::uint16_t changed) {
    for (int k = 0; k < CHANNEL_COUNT; ++k) {
        if ((changed >> k) & 1) {
            out += ((word >> k) & 1) ? '1' : '0';
            out += WIRE_CODES[k];
            out += '\n';
        }
    }
}

}  // namespace

// A period of 0.5 us gives 0.5, 5 and then 50 units, so 100 is returned and the timescale is 10
// ns. Periods too short for ten units even at 10 ns get 1000.
int vcdUnitsPerMicrosecond(float samplePeriod) {
    for (int units = 1; units < 1000; units *= 10)
        if (samplePeriod * static_cast<float>(units) >= 10.0f) return units;
    return 1000;
}

bool VcdWriter::write(const Capture& capture, std::string& out, std::string& error) const {
    const Capture& c = capture;
    // Written as a negation so that NaN is refused along with zero and negative periods.
    if (!(capture.samplePeriod > 0.0f)) {
        error = "no sample period in the capture";
        return false;
    }
    const int units = vcdUnitsPerMicrosecond(capture.samplePeriod);
    const double unitsPerSample = static_cast<double>(capture.samplePeriod) * units;
    // Rounds from the distance to firstIndex, not from the previous time, so rounding errors do
    // not add up. At 0.5 us a sample is 50 units, and the third after firstIndex is at 150.
    const auto timeOf = [&](int index) { return std::llround((index - c.firstIndex) * unitsPerSample); };

    appendFormatted(out, "$version zapla-export %s $end\n", programVersion());
    appendFormatted(out, "$comment samples %d..%d at clock code %d, sample period %.5f us $end\n", c.firstIndex, c.lastIndex,
                    c.clockSelect, static_cast<double>(capture.samplePeriod));
    // This time is negative when the capture starts after the trigger, which is harmless inside a
    // comment.
    appendFormatted(out, "$comment trigger: sample %d (clock 0) at time %lld $end\n", TRIGGER_INDEX, timeOf(TRIGGER_INDEX));
    appendFormatted(out, "$timescale %s $end\n", timescaleText(units));
    out += "$scope module zap $end\n";
    for (int k = 0; k < CHANNEL_COUNT; ++k) {
        const ChannelLine& line = CHANNEL_LINES[k];
        appendFormatted(out, "$comment %s: status bit %d, connector pin %d (%s) $end\n", line.name, line.statusBit,
                        line.connectorPin, line.signal);
        const char* wire = names_ ? (*names_)[static_cast<std::size_t>(k)].c_str() : line.name;
        appendFormatted(out, "$var wire 1 %c %s $end\n", WIRE_CODES[k], wire);
    }
    out += "$upscope $end\n$enddefinitions $end\n";
    if (!hasSamples(capture)) {
        out += "$comment no samples in the valid range $end\n#0\n";
        return true;
    }

    const auto& samples = c.samples;
    std::uint16_t previous = samples[static_cast<std::size_t>(c.firstIndex)];
    out += "#0\n$dumpvars\n";
    // A full mask writes all five wires, giving each a defined level at time 0.
    appendChanges(out, previous, 0x1F);
    out += "$end\n";
    for (int i = c.firstIndex + 1; i <= c.lastIndex; ++i) {
        const std::uint16_t word = samples[static_cast<std::size_t>(i)];
        // Bits above the five channels are masked off, so a change in them alone produces no
        // timestamp.
        const auto changed = static_cast<std::uint16_t>((word ^ previous) & 0x1F);
        if (changed == 0) continue;
        appendFormatted(out, "#%lld\n", timeOf(i));
        appendChanges(out, word, changed);
        previous = word;
    }
    // A closing time one period past the last sample gives that sample its full width in a viewer.
    appendFormatted(out, "#%lld\n", timeOf(c.lastIndex + 1));
    return true;
}

}  // namespace zap

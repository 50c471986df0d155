/*
 * Writes a capture as a value change dump: a header with timescale and wires, the starting values,
 * then a time and the changed wires at each change. vcdTimeFor first settles how sample indexes
 * become times, and the header, the changes and the end time all use that one mapping. Bytes go
 * through a BufferedSink, whose last flush decides the result.
 */
#include "export/vcd_writer.h"

#include <cmath>
#include <cstdio>

#include "version.h"

namespace zap {

namespace {

// The values go straight to snprintf, so a std::string has to be passed as its c_str().
void appendFormatted(BufferedSink& out, const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    out.append(std::string_view(line));
}

// Pairs with vcdUnitsPerMicrosecond, which gives 1, 10, 100 or 1000; the default stands for 1000.
// The two must change together, or the times no longer fit the stated unit.
const char* timescaleText(int unitsPerMicrosecond) {
    switch (unitsPerMicrosecond) {
        case 1: return "1 us";
        case 10: return "100 ns";
        case 100: return "10 ns";
        default: return "1 ns";
    }
}

// Channel 0 is 'a', channel 4 is 'e'. The $var lines and the value lines must both take the code
// from here, as it is all that ties a value to its wire.
char wireCode(int channel) { return static_cast<char>('a' + channel); }

// changed picks the wires and word gives their values: word 101 with changed 110 (binary) writes
// "0b" and "1c". Passing the whole channel mask as changed writes every wire, as the starting
// values need.
void appendChanges(BufferedSink& out, std::uint16_t word, std::uint16_t changed, int channels) {
    for (int k = 0; k < channels; ++k) {
        if ((changed >> k) & 1) {
            out.append(((word >> k) & 1) ? '1' : '0');
            out.append(wireCode(k));
            out.append('\n');
        }
    }
}

// How a sample index becomes a VCD time, and the timescale that goes with it.
struct VcdTime {
    std::string timescale;
    // When set, one sample is one time step and unitsPerSample is not used.
    bool exact = false;
    double unitsPerSample = 1.0;
};

VcdTime vcdTimeFor(const TimeBase& timeBase) {
    VcdTime time;
    if (timeBase.isTimer()) {
        // A period of 0.5 us gives 100 units per microsecond, so "10 ns" and 50 units per sample.
        const int units = vcdUnitsPerMicrosecond(timeBase.timerPeriod());
        time.timescale = timescaleText(units);
        time.unitsPerSample = static_cast<double>(timeBase.timerPeriod()) * units;
        return time;
    }
    time.timescale = exactVcdTimescale(timeBase.rateHz());
    if (!time.timescale.empty()) {
        time.exact = true;
        return time;
    }
    // Not a whole number of any unit: the coarsest unit that gives a period
    // ten of them, as for the timer.
    static constexpr struct {
        const char* name;
        double perMicrosecond;
    } UNITS[] = {{"1 us", 1}, {"100 ns", 10}, {"10 ns", 100}, {"1 ns", 1e3}, {"100 ps", 1e4}, {"10 ps", 1e5}, {"1 ps", 1e6}};
    // At 3 MHz the period is a third of a microsecond: 0.33 and 3.3 units are too few, 33.3 units
    // of 10 ns will do. If no unit reaches ten, the last one tried, 1 ps, stands.
    const double period = timeBase.periodMicroseconds();
    for (const auto& unit : UNITS) {
        time.timescale = unit.name;
        time.unitsPerSample = period * unit.perMicrosecond;
        if (time.unitsPerSample >= 10.0) break;
    }
    return time;
}

}  // namespace

// A period of 20 us gives 1 and 0.5 us gives 100; whatever is too short for 100 gets 1000.
int vcdUnitsPerMicrosecond(float samplePeriod) {
    for (int units = 1; units < 1000; units *= 10)
        if (samplePeriod * static_cast<float>(units) >= 10.0f) return units;
    return 1000;
}

// Starts in femtoseconds and moves up a unit while the period divides by 1000. For 1 kHz, 10^12 fs
// passes through ps, ns and us to "1 ms". 3 MHz leaves a remainder and gives an empty text, and a
// rate of 0 is caught before it could divide.
std::string exactVcdTimescale(std::uint64_t rateHz) {
    constexpr std::uint64_t FEMTOSECONDS_PER_SECOND = 1'000'000'000'000'000;
    if (rateHz == 0 || FEMTOSECONDS_PER_SECOND % rateHz != 0) return {};
    std::uint64_t period = FEMTOSECONDS_PER_SECOND / rateHz;
    static constexpr const char* UNITS[] = {"fs", "ps", "ns", "us", "ms", "s"};
    int unit = 0;
    while (unit < 5 && period % 1000 == 0) {
        period /= 1000;
        ++unit;
    }
    return std::to_string(period) + " " + UNITS[unit];
}

// Works byte by byte: "SDA 1$" becomes "SDA_1_", and a two-byte UTF-8 letter becomes two
// underscores. Different names may come out alike, which does no harm since wires are told apart
// by their codes. An empty name becomes "_", so the $var line keeps all its fields.
std::string vcdWireName(const std::string& name) {
    std::string wire;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        wire += byte > 0x20 && byte < 0x7F && c != '$' ? c : '_';
    }
    return wire.empty() ? std::string("_") : wire;
}

bool VcdWriter::writeTo(const Capture& c, ExportSink& sink, std::string& error) const {
    // Tested before anything is written, so a refused capture leaves the sink untouched.
    if (!c.timeBase.known()) {
        error = "no sample period in the capture";
        return false;
    }
    BufferedSink out(sink);
    const VcdTime time = vcdTimeFor(c.timeBase);
    // Each time is worked out from the distance to firstIndex, not added up sample by sample, so
    // rounding errors do not build up. An index before firstIndex gives a negative time.
    const auto timeOf = [&](SampleIndex index) {
        return time.exact ? static_cast<long long>(index - c.firstIndex)
                          : std::llround(static_cast<double>(index - c.firstIndex) * time.unitsPerSample);
    };
    const int channels = c.channelCount;

    appendFormatted(out, "$version zapla-export %s $end\n", programVersion());
    if (c.timeBase.isTimer()) {
        appendFormatted(out, "$comment samples %lld..%lld at clock code %d, sample period %.5f us $end\n",
                        static_cast<long long>(c.firstIndex), static_cast<long long>(c.lastIndex),
                        static_cast<int>(c.timeBase.timerClockCode()), static_cast<double>(c.timeBase.timerPeriod()));
        appendFormatted(out, "$comment trigger: sample %lld (clock 0) at time %lld $end\n", static_cast<long long>(c.clockOrigin),
                        timeOf(c.clockOrigin));
    } else {
        appendFormatted(out, "$comment samples %lld..%lld at %llu Hz $end\n", static_cast<long long>(c.firstIndex),
                        static_cast<long long>(c.lastIndex), static_cast<unsigned long long>(c.timeBase.rateHz()));
        if (const std::optional<SampleIndex> trigger = c.triggerIndex())
            appendFormatted(out, "$comment trigger: sample %lld (clock 0) at time %lld $end\n",
                            static_cast<long long>(*trigger), timeOf(*trigger));
        else
            out.append("$comment no trigger $end\n");
    }
    appendFormatted(out, "$timescale %s $end\n", time.timescale.c_str());
    out.append("$scope module zap $end\n");
    const ChannelNames names = channelNamesFor(c, names_.value_or(ChannelNames{}));
    for (int k = 0; k < channels; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (at < c.channelNotes.size())
            appendFormatted(out, "$comment %s: %s $end\n", ("ch" + std::to_string(k)).c_str(), c.channelNotes[at].c_str());
        appendFormatted(out, "$var wire 1 %c %s $end\n", wireCode(k), vcdWireName(names[at]).c_str());
    }
    out.append("$upscope $end\n$enddefinitions $end\n");
    // A capture without samples still gives a complete header and counts as a success, unless the
    // sink refuses the bytes.
    if (!c.hasSamples()) {
        out.append("$comment no samples in the valid range $end\n#0\n");
        error.clear();
        return out.flush();
    }

    const SampleStore& samples = c.samples();
    const std::uint16_t mask = c.channelMask();
    // Keeps the search within the stored samples, even where the capture's range reaches further.
    const SampleIndex last = std::min(c.lastIndex, samples.size() - 1);
    std::uint16_t previous = samples.at(c.firstIndex);
    out.append("#0\n$dumpvars\n");
    appendChanges(out, previous, mask, channels);
    out.append("$end\n");
    // From change to change: the summary skips every stretch without one.
    for (std::optional<SampleIndex> i = samples.nextChange(mask, c.firstIndex, last); i;
         i = samples.nextChange(mask, *i, last)) {
        const std::uint16_t word = samples.at(*i);
        const auto changed = static_cast<std::uint16_t>((word ^ previous) & mask);
        // Without a changed wire no time line is written, and previous stays the word last written
        // out.
        if (changed == 0) continue;
        appendFormatted(out, "#%lld\n", timeOf(*i));
        appendChanges(out, word, changed, channels);
        previous = word;
        if (!out.ok()) break;
    }
    // One past the last sample, so the final values last a full sample period.
    appendFormatted(out, "#%lld\n", timeOf(c.lastIndex + 1));
    if (!out.flush()) {
        error.clear();
        return false;
    }
    return true;
}

}  // namespace zap

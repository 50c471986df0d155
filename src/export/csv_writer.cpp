/*
 * Appends a header line, then one row for each sample of the valid range. Configured names replace
 * only the ch0 to ch4 titles; the rows are the same either way.
 */
#include "export/csv_writer.h"

#include <cstdio>

namespace zap {

namespace {

// A name with a comma or a quote goes in quotes, its quotes doubled.
std::string csvField(const std::string& text) {
    // For example A,B comes back as "A,B", while a plain name is returned unchanged.
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string field = "\"";
    for (const char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

}  // namespace

bool CsvWriter::write(const Capture& capture, std::string& out, std::string&) const {
    const Capture& c = capture;
    if (names_) {
        out += "index,clock,time_ms,data";
        for (const std::string& name : *names_) {
            out += ',';
            out += csvField(name);
        }
        out += '\n';
    } else {
        out += "index,clock,time_ms,data,ch0,ch1,ch2,ch3,ch4\n";
    }
    // lastIndex is included; if it lies below firstIndex, only the header is written.
    for (int i = c.firstIndex; i <= c.lastIndex; ++i) {
        const std::uint16_t word = c.samples[static_cast<std::size_t>(i)];
        const std::int16_t clock = sampleClock(i);
        const double timeMs = sampleTime(clock, capture.samplePeriod);
        char row[96];
        // A word of 0x0012 ends its row with 0012,0,1,0,0,1, lowest bit first.
        std::snprintf(row, sizeof row, "%d,%d,%.3f,%04x,%d,%d,%d,%d,%d\n", i, clock, timeMs, word, word & 1, (word >> 1) & 1,
                      (word >> 2) & 1, (word >> 3) & 1, (word >> 4) & 1);
        out += row;
    }
    return true;
}

}  // namespace zap

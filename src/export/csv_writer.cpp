/*
 * Turns a capture into comma-separated text: a header line, then a row for each sample in range,
 * formatted in a stack buffer and handed on through a BufferedSink. The row loop stops early once
 * the sink has refused bytes, and the final flush decides the result.
 */
#include "export/csv_writer.h"

#include <cstdio>

#include "views/sample_row.h"

namespace zap {

namespace {

// A name with a comma or a quote goes in quotes, its quotes doubled.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string field = "\"";
    for (const char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

}  // namespace

bool CsvWriter::writeTo(const Capture& c, ExportSink& sink, std::string& error) const {
    BufferedSink out(sink);
    const bool timer = c.timeBase.isTimer();
    if (names_ || !c.channelNames.empty() || c.channelCount != CHANNEL_COUNT) {
        out.append("index,clock,time_ms,data");
        for (const std::string& name : channelNamesFor(c, names_.value_or(ChannelNames{}))) {
            out.append(',');
            out.append(csvField(name));
        }
        out.append('\n');
    } else {
        out.append("index,clock,time_ms,data,ch0,ch1,ch2,ch3,ch4\n");
    }
    // The listing's decimals, so each sample's time differs from the next.
    const int decimals = timer ? 3 : sampleRowLayoutFor(c).timeDecimals;
    // Four bits a digit, rounded up: 5 channels take 2 digits, 9 take 3.
    const int hexDigits = timer ? 4 : (c.channelCount + 3) / 4;
    // With no samples this is at most -1, below the loop's start of 0, so only the header is
    // written.
    const SampleIndex last = std::min(c.lastIndex, c.sampleCount() - 1);
    for (SampleIndex i = std::max<SampleIndex>(c.firstIndex, 0); i <= last; ++i) {
        const std::uint16_t word = c.sample(i);
        // A timer's clock is read as signed 16 bits: 65535 becomes -1.
        const SampleIndex clock = timer ? static_cast<std::int16_t>(c.clockOf(i)) : c.clockOf(i);
        char row[160];
        int n = std::snprintf(row, sizeof row, "%lld,%lld,%.*f,%0*x", static_cast<long long>(i), static_cast<long long>(clock),
                              decimals, c.timeOf(i), hexDigits, static_cast<unsigned>(word));
        // The margin keeps room for a comma, a digit and the closing line end.
        for (int k = 0; k < c.channelCount && n < static_cast<int>(sizeof row) - 3; ++k) {
            row[n++] = ',';
            row[n++] = static_cast<char>('0' + ((word >> k) & 1));
        }
        row[n++] = '\n';
        out.append(std::string_view(row, static_cast<std::size_t>(n)));
        if (!out.ok()) break;
    }
    if (!out.flush()) {
        error.clear();
        return false;
    }
    return true;
}

}  // namespace zap

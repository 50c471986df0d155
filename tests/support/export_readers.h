/*
 * Parses an exported value change dump or CSV table line by line and compares it with the capture
 * it came from. The dump takes two passes: readVcd first turns the text into changes and
 * timestamps without looking at the capture, then vcdDifference replays those changes over the
 * valid range. A CSV row carries all its levels itself, so csvDifference needs just one pass. Both
 * return the first difference found, and no state is kept between calls.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_writer.h"

namespace zap::testing {

// Reads back what the VCD and CSV writers wrote and says where it differs
// from the capture: empty when every sample of the valid range is there
// with its five channel levels. Written from the formats, not the writers.

class LineReader {
public:
    // Keeps a view, not a copy, so the text must outlive the reader.
    explicit LineReader(std::string_view text) : rest_(text) {}
    bool next(std::string& line) {
        if (rest_.empty()) return false;
        const std::size_t end = rest_.find('\n');
        // Without a closing newline, end is npos and substr takes all that is left. Blank lines
        // are returned as empty strings, but the newline that ends the text adds no extra line.
        line.assign(rest_.substr(0, end));
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return true;
    }

private:
    std::string_view rest_;
};

struct VcdChange {
    long long time;
    int channel;
    int level;
};

struct VcdDump {
    // 0 means that no known timescale has been read.
    int unitsPerMicrosecond = 0;
    std::vector<VcdChange> changes;
    std::vector<long long> timestamps;
    std::string error;
};

inline VcdDump readVcd(const std::string& text) {
    VcdDump dump;
    std::vector<std::pair<std::string, int>> wires;
    LineReader in(text);
    std::string line;
    bool definitions = true;
    long long now = -1;
    auto fail = [&](const std::string& why) {
        // Parsing goes on after a failure, so only the first reason is kept; later ones may just
        // follow from it.
        if (dump.error.empty()) dump.error = why + ": \"" + line + "\"";
    };
    while (in.next(line)) {
        if (line.rfind("$comment", 0) == 0) {
            if (line.size() < 4 || line.compare(line.size() - 4, 4, "$end") != 0) fail("comment not closed on its line");
            continue;
        }
        if (definitions) {
            char scale[16] = {};
            char code[8] = {};
            char name[16] = {};
            int width = 0;
            // The scan stops at the '$', so the blank before it stays in scale: "$timescale 10 ns
            // $end" gives "10 ns ", hence the trailing blanks in the comparison below.
            if (std::sscanf(line.c_str(), "$timescale %15[^$]$end", scale) == 1) {
                const std::string s(scale);
                dump.unitsPerMicrosecond = s == "1 us " ? 1 : s == "100 ns " ? 10 : s == "10 ns " ? 100 : s == "1 ns " ? 1000 : 0;
                if (dump.unitsPerMicrosecond == 0) fail("unknown timescale");
            } else if (std::sscanf(line.c_str(), "$var wire %d %7s %15s $end", &width, code, name) == 3) {
                int channel = -1;
                if (width != 1 || std::sscanf(name, "ch%d", &channel) != 1 || channel < 0 || channel >= CHANNEL_COUNT)
                    fail("unexpected wire");
                wires.emplace_back(code, channel);
            } else if (line == "$enddefinitions $end") {
                definitions = false;
            }
            continue;
        }
        if (line.empty()) continue;
        if (line[0] == '#') {
            long long t = -1;
            // Times must strictly increase. Since now starts at -1, the first one may be 0.
            if (std::sscanf(line.c_str() + 1, "%lld", &t) != 1 || t <= now) fail("time not after the last one");
            now = t;
            dump.timestamps.push_back(t);
        } else if (line == "$dumpvars" || line == "$end") {
        } else if (line[0] == '0' || line[0] == '1') {
            // The level is the first character and the wire's code is the rest: "1!" raises the
            // wire declared with code "!".
            int channel = -1;
            const std::string_view code = std::string_view(line).substr(1);
            for (const auto& [wire, c] : wires)
                if (code == wire) channel = c;
            if (channel < 0) fail("change of an undeclared wire");
            if (now < 0) fail("change before the first time");
            dump.changes.push_back({now, channel, line[0] - '0'});
        } else {
            fail("unexpected line");
        }
    }
    if (definitions) fail("no $enddefinitions");
    if (wires.size() != CHANNEL_COUNT) fail("not five wires");
    if (dump.unitsPerMicrosecond == 0) fail("no timescale");
    return dump;
}

inline std::string vcdDifference(const std::string& text, const Capture& capture) {
    const VcdDump dump = readVcd(text);
    if (!dump.error.empty()) return dump.error;
    const Capture& c = capture;
    if (!capture.hasSamples()) return dump.changes.empty() ? "" : "changes in a capture without samples";

    // Every time stands for the sample whose start it is, to within rounding.
    const double unitsPerSample = static_cast<double>(capture.timeBase.timerPeriod()) * dump.unitsPerMicrosecond;
    // Time 0 is the sample at firstIndex. With a period of 167.71 us and a 1 us timescale, time
    // 503 is 2.999 periods, so it stands for the third sample after that one, whose exact start is
    // 503.13. Half a unit covers the rounding to whole units; the part that grows with time covers
    // a small error in the period adding up.
    auto sampleAt = [&](long long time, int& index) {
        const double exact = static_cast<double>(time) / unitsPerSample;
        const double nearest = std::round(exact);
        index = static_cast<int>(c.firstIndex) + static_cast<int>(nearest);
        return std::fabs(static_cast<double>(time) - nearest * unitsPerSample) <= 0.5 + 1e-6 * static_cast<double>(time);
    };
    std::array<int, CHANNEL_COUNT> level;
    // -1 equals neither level, so a channel given no value by the first sample is reported there.
    level.fill(-1);
    std::size_t next = 0;
    for (int i = static_cast<int>(c.firstIndex); i <= c.lastIndex; ++i) {
        // All changes for sample i are applied before its levels are compared; next carries over,
        // so each change is used once.
        for (; next < dump.changes.size(); ++next) {
            int index = 0;
            if (!sampleAt(dump.changes[next].time, index))
                return "change at time " + std::to_string(dump.changes[next].time) + " between samples";
            if (index > i) break;
            if (index < i) return "change for sample " + std::to_string(index) + " after sample " + std::to_string(i);
            level[static_cast<std::size_t>(dump.changes[next].channel)] = dump.changes[next].level;
        }
        const std::uint16_t word = c.sample(i);
        for (int k = 0; k < CHANNEL_COUNT; ++k)
            if (level[static_cast<std::size_t>(k)] != ((word >> k) & 1))
                return "sample " + std::to_string(i) + " channel " + std::to_string(k) + " reads " +
                       std::to_string(level[static_cast<std::size_t>(k)]);
    }
    if (next != dump.changes.size()) return "changes after the last sample";
    int end = 0;
    // A level lasts until the next time, so the closing timestamp is what gives the last sample
    // its length: with lastIndex 8190 it must stand for 8191.
    if (dump.timestamps.empty() || !sampleAt(dump.timestamps.back(), end) || end != c.lastIndex + 1)
        return "the dump does not end one period after the last sample";
    return "";
}

inline std::string csvDifference(const std::string& text, const Capture& capture) {
    const Capture& c = capture;
    LineReader in(text);
    std::string line;
    if (!in.next(line) || line != "index,clock,time_ms,data,ch0,ch1,ch2,ch3,ch4") return "no header line";
    // Without samples, the header must be the only line.
    const int rows = capture.hasSamples() ? static_cast<int>(c.lastIndex - c.firstIndex + 1) : 0;
    for (int row = 0; row < rows; ++row) {
        const int i = static_cast<int>(c.firstIndex) + row;
        if (!in.next(line)) return "row " + std::to_string(i) + " missing";
        int index = 0, clock = 0, bits[CHANNEL_COUNT] = {};
        unsigned data = 0;
        double time = 0;
        char end = 0;
        // The final %c catches anything after the ninth field: a count of 10 is rejected just like
        // one below 9.
        if (std::sscanf(line.c_str(), "%d,%d,%lf,%x,%d,%d,%d,%d,%d%c", &index, &clock, &time, &data, &bits[0], &bits[1],
                        &bits[2], &bits[3], &bits[4], &end) != 9)
            return "row not nine fields: \"" + line + "\"";
        const std::uint16_t word = c.sample(i);
        // Clocks count from the trigger: 0 at TRIGGER_INDEX, negative before it.
        if (index != i || clock != i - TRIGGER_INDEX || data != word) return "row differs: \"" + line + "\"";
        for (int k = 0; k < CHANNEL_COUNT; ++k)
            if (bits[k] != ((word >> k) & 1)) return "channel differs: \"" + line + "\"";
        const double expected = clock * static_cast<double>(capture.timeBase.timerPeriod()) / 1000.0;
        // Half of the third decimal is allowed: clock 3 at 167.71 us is 0.50313 ms, so 0.503
        // passes.
        if (std::fabs(time - expected) > 0.0005 + 1e-9 * std::fabs(expected)) return "time differs: \"" + line + "\"";
    }
    if (in.next(line)) return "rows after the last sample";
    return "";
}

}  // namespace zap::testing

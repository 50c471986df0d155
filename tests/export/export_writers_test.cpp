/*
 * Pins the text of the VCD and CSV writers on captures built in memory, without files or the
 * export tool. Most tests start from tinyCapture(), six samples whose times and levels can be
 * worked out by hand, and change its range or time base to reach an edge case. render() runs a
 * writer and reports a refusal as a test failure; the test for a refusal calls the writer
 * directly. The last test checks that two ways of getting the sample period agree exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <array>

#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "export/csv_writer.h"
#include "export/vcd_writer.h"
#include "support/fresh_state.h"
#include "version.h"

namespace zap {
namespace {

// Six samples around the trigger at the default rate, clock code 7.
Capture tinyCapture() {
    std::array<std::uint16_t, RING_SIZE> samples{};
    samples.fill(0x1F);  // outside the valid range: never exported
    const std::uint16_t words[] = {0x0000, 0x0001, 0x0001, 0x0013, 0xFF13, 0x0002};
    // The third word lands on 4094, the trigger. 0xFF13 has the same low five bits as 0x0013
    // before it, so no channel changes there although the word does.
    for (std::size_t k = 0; k < 6; ++k) samples[4092 + k] = words[k];
    Capture c = statusLinesCapture(samples, clockRateForDivisor(200), 7);
    // Both ends are included: 4092 to 4097 is six samples.
    c.firstIndex = 4092;
    c.lastIndex = 4097;
    return c;
}

std::string render(const ExportWriter& writer, const Capture& capture) {
    std::string out, error;
    EXPECT_TRUE(writer.write(capture, out, error)) << error;
    return out;
}

// The part of the header that depends on neither the capture nor the program version, shared by
// several tests. Channel k is status bit k + 3, and its wire is named by the letters a to e.
const std::string VCD_DECLARATIONS =
    "$timescale 1 us $end\n"
    "$scope module zap $end\n"
    "$comment ch0: status bit 3, connector pin 15 (ERROR) $end\n"
    "$var wire 1 a ch0 $end\n"
    "$comment ch1: status bit 4, connector pin 13 (SELECT) $end\n"
    "$var wire 1 b ch1 $end\n"
    "$comment ch2: status bit 5, connector pin 12 (PAPER END) $end\n"
    "$var wire 1 c ch2 $end\n"
    "$comment ch3: status bit 6, connector pin 10 (ACK) $end\n"
    "$var wire 1 d ch3 $end\n"
    "$comment ch4: status bit 7, connector pin 11 (BUSY) $end\n"
    "$var wire 1 e ch4 $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

// Only changes are written. Sample 4093 raises ch0 at 168; 4094 repeats it, so there is no #335.
// 0x0013 raises ch1 and ch4 at 503, 0xFF13 adds nothing at 671, and 0x0002 drops ch0 and ch4 at
// 839. The closing time is 6 x 167.71489 = 1006.29, rounded to 1006.
TEST(VcdWriter, TinyCaptureExactly) {
    // Times are (index - 4092) x 167.71489 us, rounded: 0 168 335 503 671 839, end 1006.
    const std::string expected = std::string("$version zapla-export ") + programVersion() + " $end\n" +
                                 "$comment samples 4092..4097 at clock code 7, sample period 167.71489 us $end\n"
                                 "$comment trigger: sample 4094 (clock 0) at time 335 $end\n" +
                                 VCD_DECLARATIONS +
                                 "#0\n$dumpvars\n0a\n0b\n0c\n0d\n0e\n$end\n"
                                 "#168\n1a\n"
                                 "#503\n1b\n1e\n"
                                 "#839\n0a\n0e\n"
                                 "#1006\n";
    EXPECT_EQ(render(VcdWriter(), tinyCapture()), expected);
}

TEST(ChannelNamesInExports, ConfiguredNamesHeadTheWiresAndColumns) {
    const ChannelNames names{"SCK", "MOSI", "CS#", "R,X", "FR\"AME"};
    const std::string vcd = render(VcdWriter(names), tinyCapture());
    // The wire letter in each search text makes it match the $var line and not the comment above
    // it, which goes on saying ch0 to ch4 when names are configured.
    std::string declarations = VCD_DECLARATIONS;
    for (const auto& [from, to] : {std::pair{"a ch0", "a SCK"}, {"b ch1", "b MOSI"}, {"c ch2", "c CS#"},
                                   {"d ch3", "d R,X"}, {"e ch4", "e FR\"AME"}})
        declarations.replace(declarations.find(from), std::string(from).size(), to);
    EXPECT_NE(vcd.find(declarations), std::string::npos) << vcd;
    // Everything after the declarations is as without names.
    const std::string plain = render(VcdWriter(), tinyCapture());
    EXPECT_EQ(vcd.substr(vcd.find("$enddefinitions")), plain.substr(plain.find("$enddefinitions")));

    const std::string csv = render(CsvWriter(names), tinyCapture());
    const std::string plainCsv = render(CsvWriter(), tinyCapture());
    // CSV quotes a field that has a comma or a quote in it and doubles the inner quote; in the VCD
    // above the same names stand as they are.
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "index,clock,time_ms,data,SCK,MOSI,CS#,\"R,X\",\"FR\"\"AME\"\n");
    EXPECT_EQ(csv.substr(csv.find('\n')), plainCsv.substr(plainCsv.find('\n')));
}

TEST(VcdWriter, EmptyRangeHasDeclarationsOnly) {
    Capture capture = tinyCapture();
    // An empty range is one whose last index lies one below its first.
    capture.firstIndex = 8191;
    capture.lastIndex = 8190;
    const std::string out = render(VcdWriter(), capture);
    EXPECT_NE(out.find(VCD_DECLARATIONS), std::string::npos);
    EXPECT_TRUE(out.ends_with("$enddefinitions $end\n$comment no samples in the valid range $end\n#0\n")) << out;
}

TEST(VcdWriter, WholeCaptureEndsOnePeriodAfterTheLastSample) {
    Capture capture = tinyCapture();
    capture.firstIndex = 0;
    capture.lastIndex = 8191;
    for (int code = 3; code <= 7; ++code) {
        capture.timeBase = TimeBase::ofTimer(clockRateForDivisor(200), code);
        const std::string out = render(VcdWriter(), capture);
        // The last time mark in the file, up to and including its newline.
        const std::string last = out.substr(out.rfind('#'));
        // Appended rather than "#" + ...: g++ 12 warns wrongly (-Wrestrict) inside libstdc++ on that.
        std::string end = "#";
        // Rounding comes after the multiplication. For code 7 that is 8192 x 167.71489 = 1373920;
        // adding up steps rounded to 168 would end at 1376256. No unit factor is needed, as the
        // periods of all five codes are long enough for a timescale of 1 us.
        end += std::to_string(std::llround(8192.0 * capture.timeBase.timerPeriod())) + "\n";
        EXPECT_EQ(last, end) << code;
    }
}

TEST(VcdWriter, TimescaleKeepsTenUnitsAPeriod) {
    const struct {
        float period;
        int units;
    } cases[] = {{2683.4382f, 1}, {167.71489f, 1}, {10.0f, 1}, {9.99f, 10}, {1.0f, 10}, {0.8386f, 100}, {0.05f, 1000}};
    for (const auto& c : cases) EXPECT_EQ(vcdUnitsPerMicrosecond(c.period), c.units) << c.period;

    Capture fast = tinyCapture();
    fast.timeBase = TimeBase::ofTimer(clockRateForDivisor(1), 7);  // 0.8386 us
    const std::string out = render(VcdWriter(), fast);
    EXPECT_NE(out.find("$timescale 10 ns $end\n"), std::string::npos);
    // The second sample is one period in, 83.86 units of 10 ns, rounded to 84.
    EXPECT_NE(out.find("#84\n1a\n"), std::string::npos) << out;
}

TEST(VcdWriter, RefusesACaptureWithoutAPeriod) {
    Capture capture = tinyCapture();
    // With a period of 0 every sample would fall on the same time, so the writer must return false
    // and give a reason.
    capture.timeBase = TimeBase::ofTimerPeriod(0.0f);
    std::string out, error;
    EXPECT_FALSE(VcdWriter().write(capture, out, error));
    EXPECT_NE(error, "");
}

TEST(CsvWriter, OneRowASampleOfTheValidRange) {
    // The clock counts from the trigger and the time is clock x period: -2 x 167.71489 us = -0.335
    // ms. The data column shows all sixteen bits, so ff13 and 0013 differ there while their
    // channel columns are equal.
    EXPECT_EQ(render(CsvWriter(), tinyCapture()),
              "index,clock,time_ms,data,ch0,ch1,ch2,ch3,ch4\n"
              "4092,-2,-0.335,0000,0,0,0,0,0\n"
              "4093,-1,-0.168,0001,1,0,0,0,0\n"
              "4094,0,0.000,0001,1,0,0,0,0\n"
              "4095,1,0.168,0013,1,1,0,0,1\n"
              "4096,2,0.335,ff13,1,1,0,0,1\n"
              "4097,3,0.503,0002,0,1,0,0,0\n");
}

TEST(CsvWriter, EmptyRangeIsTheHeaderAlone) {
    Capture capture = tinyCapture();
    capture.firstIndex = 8191;
    capture.lastIndex = 8190;
    EXPECT_EQ(render(CsvWriter(), capture), "index,clock,time_ms,data,ch0,ch1,ch2,ch3,ch4\n");
}

class ExportPeriodTest : public testing::FreshStateTest {};

TEST_F(ExportPeriodTest, SamePeriodAsTheListing) {
    for (const std::uint16_t count : std::initializer_list<std::uint16_t>{1, 12, 200, 1000, 65535}) {
        for (int code = 3; code <= 7; ++code) {
            state().settings.clockRate = clockRateForDivisor(count);
            state().settings.clockSelect = static_cast<std::int16_t>(code);
            // Works out the capture's time base from the settings, so both settings must be in
            // place before it. The comparison below is exact, not within a tolerance: both ways
            // have to give the very same float.
            updateSamplePeriod(state().settings, state().capture);
            EXPECT_EQ(samplePeriodFor(state().settings.clockRate, code), state().capture.timeBase.timerPeriod()) << count << " " << code;
        }
    }
}

}  // namespace
}  // namespace zap

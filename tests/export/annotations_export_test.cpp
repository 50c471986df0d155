/*
 * Runs the export tool on a saved capture and checks the protocol annotations it prints, draws or
 * refuses. A fixture writes the capture to SIM.DAT in a temporary folder, and its helpers run
 * shell commands and hand back the status and both output streams. Output in the sigrok format is
 * parsed into records, which the tests filter by annotation class and, where sigrok-cli is
 * installed, compare with its results. The picture test mostly calls the writer directly, to read
 * the canvas it leaves. Without ZAP_WITH_DECODE a single test remains, for the refusal to decode.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/writer_decoding.h"
#include "export/png_export.h"
#include "files/data_file_storage.h"
#include "platform/graphics/graphics.h"
#include "support/decode_fixtures.h"
#include "support/temp_dir.h"
#include "views/annotation_band.h"

namespace zap {
namespace {

const std::string EXPORT_TOOL = std::string(ZAP_BINARY_DIR) + "/zapla-export";
// The sigrok-cli comparison builds its option from the same constant, so both decoders work at one
// baud rate.
const std::string UART = "uart:rx=3:baudrate=" + std::to_string(testing::SERIAL_BAUD);
// Holds nothing that the shell treats specially, so it may stand unquoted in a command. A stacked
// setting with ">" needs single quotes, or the shell would take the rest as a file to redirect to.
const std::string SPI = "spi:clk=0:mosi=1:cs=2";

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The simulator's two signals as a fixture: SPI 5A C3 around the trigger,
// then "HELLO ZAP\r\n" on channel 3.
Capture simulatorLikeCapture() {
    Capture capture = testing::idleCapture();
    // Moves the first valid sample away from array index 0. The VCD counts its time from that
    // sample, so the sigrok-cli comparison subtracts the same 1000; change both together.
    capture.firstIndex = 1000;
    testing::putSpi(capture, {0x5A, 0xC3}, TRIGGER_INDEX);
    testing::putSerial(capture, "HELLO ZAP\r\n", 3, TRIGGER_INDEX + 300);
    return capture;
}

class AnnotationsExportTest : public ::testing::Test {
protected:
    testing::TempDir dir;

    // Runs before each test body, so SIM.DAT is there for every command. The member dir is already
    // constructed at this point.
    AnnotationsExportTest() {
        writeDataFile((dir.path() / "SIM.DAT").string(), testing::startUpSettings(), simulatorLikeCapture());
    }

    // Takes one simple command: the redirections are appended at its end and would cover only the
    // last of several. The files are overwritten by each call, so the result holds copies. Their
    // names are relative but are read back through dir, which relies on dir being the current
    // folder.
    RunResult run(const std::string& command) {
        const int raw = std::system((command + " >stdout.txt 2>stderr.txt").c_str());
        RunResult result;
        // A command ended by a signal has no exit status and gives -1, which no expected status
        // matches.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = dir.read("stdout.txt");
        result.err = dir.read("stderr.txt");
        return result;
    }
    RunResult exportTool(const std::string& arguments) { return run(EXPORT_TOOL + " SIM.DAT " + arguments); }
};

#if ZAP_WITH_DECODE

// One line of the sigrok format: the times are milliseconds from the trigger, start and end are
// sample indices in the capture's array.
struct Line {
    double startMs = 0, endMs = 0;
    int start = 0, end = 0;
    std::string decoder, className, text;
};

std::vector<Line> parseLines(const std::string& out) {
    std::vector<Line> lines;
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        Line line;
        fields >> line.startMs >> line.endMs >> line.start >> line.end >> line.decoder >> line.className;
        // The extraction above stops in front of the blank that follows the class name. Dropping
        // this one character lets getline take the rest as the text, with any blanks inside it:
        // "spi mosi-data 5A" gives the text "5A".
        fields.get();
        std::getline(fields, line.text);
        lines.push_back(line);
    }
    return lines;
}

// Keeps the order of the output, so a test can compare the decoded bytes as a sequence. The class
// must match in full.
std::vector<std::string> textsOf(const std::vector<Line>& lines, const std::string& className) {
    std::vector<std::string> texts;
    for (const Line& line : lines)
        if (line.className == className) texts.push_back(line.text);
    return texts;
}

TEST_F(AnnotationsExportTest, WritesOneLineAnAnnotationToStandardOutputOrAFile) {
    const RunResult r = exportTool("--decode '" + SPI + "," + UART + "' --annotations - --annotations-format sigrok");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<Line> lines = parseLines(r.out);
    EXPECT_EQ(textsOf(lines, "mosi-data"), (std::vector<std::string>{"5A", "C3"}));
    EXPECT_EQ(textsOf(lines, "rx-data"),
              (std::vector<std::string>{"48", "45", "4C", "4C", "4F", "20", "5A", "41", "50", "0D", "0A"}));
    const Line& first = lines.front();
    EXPECT_EQ(first.decoder, "spi");
    // Times from the trigger, as the listing shows them.
    const double period = static_cast<double>(testing::idleCapture().timeBase.timerPeriod());
    for (const Line& line : lines) {
        // Three decimals are printed, so rounding alone can shift a value by 0.0005 ms: 0.1677
        // comes out as 0.168. The tolerance lies just above that.
        EXPECT_NEAR(line.startMs, (line.start - TRIGGER_INDEX) * period / 1000.0, 0.0006) << line.text;
        EXPECT_NEAR(line.endMs, (line.end - TRIGGER_INDEX) * period / 1000.0, 0.0006) << line.text;
        EXPECT_LT(line.start, line.end);
    }
    // Parsing forgives extra blanks and missing decimals. Printing the parsed values again and
    // comparing the start of the output pins the exact layout.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.3f %.3f %d %d spi", first.startMs, first.endMs, first.start, first.end);
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out.substr(0, 80);

    // Annotations and VCD are requested in one run, and the table goes to a file this time. "HELLO
    // ZAP" has 9 characters, and with \r and \n the decoder reports 11 bytes.
    ASSERT_EQ(exportTool("--annotations sim.txt --annotations-format sigrok --decode " + UART + " --vcd sim.vcd").status, 0);
    EXPECT_EQ(textsOf(parseLines(dir.read("sim.txt")), "rx-data").size(), 11u);
}

TEST_F(AnnotationsExportTest, ChannelsByNameDecodeAsByNumber) {
    const RunResult byNumber = exportTool("--decode '" + SPI + "' --annotations - --annotations-format sigrok");
    // Mixes upper and lower case on purpose: names are matched regardless of it. The whole output
    // must equal that of the numbered channels, not just the bytes.
    const RunResult byName = exportTool("--decode 'spi:clk=ch0:mosi=CH1:cs=ch2' --annotations - --annotations-format sigrok");
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(byName.err, "");
    EXPECT_EQ(textsOf(parseLines(byName.out), "mosi-data"), (std::vector<std::string>{"5A", "C3"}));
    EXPECT_EQ(byName.out, byNumber.out);
}

// Options that do not go together end with status 2, an export that fails with status 1. Neither
// may print anything to standard output, even where "-" sends the table there.
TEST_F(AnnotationsExportTest, RefusesWhatCannotDecodeInOneLine) {
    struct Case {
        std::string arguments;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"--annotations -", 2, "zapla-export: --annotations needs --decode\n"},
        {"--vcd sim.vcd --decode " + UART, 2, "zapla-export: --decode goes with --png or --annotations\n"},
        {"--annotations - --decode uart:rx=3:baudrate=0", 1,
         "zapla-export: -: cannot make annotations: ZeroDivisionError: Protocol decoder instance uart-1: float division by zero\n"},
        {"--annotations - --decode uart:rx=6", 1, "zapla-export: -: cannot make annotations: uart: channel rx=6 is not one of 0..4\n"},
        {"--png x.png --decode uart:rx=4", 1, "zapla-export: x.png: cannot make png: uart:rx=4: nothing decoded in this capture\n"},
        // A decoder stacked on another raises (tests/support/decoders): sigrok-cli prints it, and so do we.
        {"--annotations - --decode '" + UART + ">zap_raises'", 1,
         "zapla-export: -: cannot make annotations: ValueError: Calling zap_raises-1 decode() failed: zap_raises raised at "
         "sample "},
    };
    // The tool inherits the variable through the shell and finds the test decoders by it.
    setenv("SIGROKDECODE_DIR", (std::string(ZAP_SOURCE_DIR) + "/tests/support/decoders").c_str(), 1);
    for (const Case& c : cases) {
        const RunResult r = exportTool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        // Compares only as much as the expected text holds, because the last case stops before the
        // sample number.
        EXPECT_EQ(r.err.substr(0, std::strlen(c.err)), c.err) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
    }
    // Environment changes would carry over to the tests that follow. The loop uses EXPECT alone,
    // so a failing case still gets here.
    unsetenv("SIGROKDECODE_DIR");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

TEST_F(AnnotationsExportTest, ThePictureShowsTheAnnotationRowsUnderTheTraces) {
    // Counts the lit pixels of the annotation band on the shared canvas, which keeps the picture
    // of the latest write. Each count must therefore be taken before the next picture is drawn.
    const auto bandPixels = [] {
        int n = 0;
        for (int y = ANNOTATION_BAND_TOP_Y; y < ANNOTATION_BAND_TOP_Y + ANNOTATION_ROWS_SHOWN * ANNOTATION_ROW_HEIGHT; ++y)
            for (int x = 0; x < 640; ++x) n += graphicsPixel(x, y) ? 1 : 0;
        return n;
    };
    const Capture capture = simulatorLikeCapture();
    std::string png, error;
    WriterOptions options;
    ASSERT_TRUE(makePngExport(options)->write(capture, png, error)) << error;
    // The cursor is a vertical line one pixel wide, so it lights one pixel in each line of the
    // band: the count equals the band's height.
    const int plain = bandPixels();
    options.decoderSetting = SPI;
    // The program decodes before it makes its writers.
    DecodeResult decoded;
    decodeForWriters(capture, options, decoded);
    ASSERT_TRUE(makePngExport(options)->write(capture, png, error)) << error;
    const int annotated = bandPixels();
    // Only the cursor crosses the band without decoders.
    EXPECT_EQ(plain, ANNOTATION_ROWS_SHOWN * ANNOTATION_ROW_HEIGHT);
    // The margin of 200 only has to tell drawn rows from an empty band; the text runs below check
    // what is written in them.
    EXPECT_GT(annotated, plain + 200);
    std::vector<std::string> texts;
    for (const TextRun& run : graphicsCanvas().textRuns()) texts.push_back(run.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5A"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "C3"), texts.end());
    EXPECT_EQ(exportTool("--png spi.png --decode " + SPI).status, 0);
}

// sigrok-cli's samples are the VCD's microseconds from the first valid
// sample; ours are array indices. The two sample the signal at different
// rates, so an annotation may start up to two of our samples apart.
TEST_F(AnnotationsExportTest, GivesTheSameAnnotationsAsSigrokCliOnTheExportedVcd) {
    // command -v returns a status other than 0 when the program is not found, and the test is then
    // skipped rather than failed.
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sigrok-cli is not installed: nothing to compare with";
    ASSERT_EQ(exportTool("--vcd sim.vcd").status, 0);
    const double period = static_cast<double>(testing::idleCapture().timeBase.timerPeriod());
    struct Case {
        std::string ours;
        std::string theirs;
        std::string className;
    };
    const Case cases[] = {
        {UART, "-P uart:rx=ch3:baudrate=" + std::to_string(testing::SERIAL_BAUD) + " -A uart=rx-data", "rx-data"},
        {UART, "-P uart:rx=ch3:baudrate=" + std::to_string(testing::SERIAL_BAUD) + " -A uart=rx-data-bits", "rx-data-bits"},
        {SPI, "-P spi:clk=ch0:mosi=ch1:cs=ch2 -A spi=mosi-data", "mosi-data"},
        {SPI, "-P spi:clk=ch0:mosi=ch1:cs=ch2 -A spi=mosi-bits", "mosi-bits"},
    };
    for (const Case& c : cases) {
        const RunResult mine = exportTool("--decode " + c.ours + " --annotations - --annotations-format sigrok");
        ASSERT_EQ(mine.status, 0) << mine.err;
        std::vector<Line> ours;
        // Our output carries the annotations of all classes, while -A limits sigrok-cli to one, so
        // ours are filtered before comparing.
        for (const Line& line : parseLines(mine.out))
            if (line.className == c.className) ours.push_back(line);
        const RunResult theirs = run("sigrok-cli -I vcd -i sim.vcd --protocol-decoder-samplenum " + c.theirs);
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        std::vector<std::pair<long, std::string>> sigrok;
        std::istringstream in(theirs.out);
        for (std::string text; std::getline(in, text);) {
            long start = 0, end = 0;
            char name[64] = {};
            char value[128] = {};
            // A line such as "120-480 uart-1: 48" yields start 120, end 480, the name "uart-1" and
            // the value "48". Lines that do not fill all four fields are dropped. The widths 63
            // and 127 leave room for the closing zero in the buffers.
            if (std::sscanf(text.c_str(), "%ld-%ld %63[^:]: %127[^\n]", &start, &end, name, value) == 4)
                sigrok.emplace_back(start, value);
        }
        // A decoder may report a byte's bits together once the byte is in;
        // the order of starts is what both must agree on.
        std::stable_sort(sigrok.begin(), sigrok.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The loop indexes both lists with one counter, so the sizes must agree first.
        ASSERT_EQ(ours.size(), sigrok.size()) << c.theirs << "\n" << theirs.out << "\nours:\n" << mine.out;
        // Two empty lists would agree as well and prove nothing.
        ASSERT_FALSE(ours.empty()) << c.theirs;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            EXPECT_EQ(ours[k].text, sigrok[k].second) << c.theirs << " #" << k;
            // Index 1000 is time 0 in the VCD, and index 1003 lies three periods later.
            const double ourMicroseconds = (ours[k].start - 1000) * period;
            EXPECT_NEAR(ourMicroseconds, static_cast<double>(sigrok[k].first), 2 * period) << c.theirs << " #" << k;
        }
    }
}

TEST_F(AnnotationsExportTest, SixtyFourDecodersInOneRunDecodeAndOneMoreIsRefused) {
    std::string setting;
    // Alternates the two decoders, beginning with SPI and with a comma before every entry but the
    // first. This gives exactly 64 entries, the largest number accepted; the second run appends
    // the 65th.
    for (int k = 0; k < 64; ++k) setting += (k == 0 ? "" : ",") + (k % 2 == 0 ? SPI : UART);
    const RunResult many = exportTool("--annotations many.txt --decode '" + setting + "'");
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_FALSE(dir.read("many.txt").empty());
    const RunResult tooMany = exportTool("--annotations more.txt --decode '" + setting + "," + SPI + "'");
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_NE(tooMany.err.find("at most 64 decoders in a setting, not 65"), std::string::npos) << tooMany.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "more.txt"));
}

// A line a device sent with controls in it (tests/support/decoders/zap_lines
// shows it as one annotation, as it came): one row in the table, escaped,
// whether to a file or to standard output.
TEST_F(AnnotationsExportTest, ATextWithControlsIsOneEscapedFieldOfOneRow) {
    Capture capture = testing::idleCapture();
    // Mixes terminal escape sequences, a two-byte control character (\xc2\x9b), a tab and a
    // newline that would split the table's field and row, and a backslash, the escape sign itself.
    // The closing \r does not appear in the expected text.
    testing::putSerial(capture, "A\x1b]0;t\x07\x1b]52;c;aGk=\x07\xc2\x9b\tB\nC\\\r", 3, 100);
    writeDataFile((dir.path() / "NASTY.DAT").string(), testing::startUpSettings(), capture);
    setenv("SIGROKDECODE_DIR", (std::string(ZAP_SOURCE_DIR) + "/tests/support/decoders").c_str(), 1);
    const std::string setting = "'" + UART + ">zap_lines'";
    const RunResult toFile = run(EXPORT_TOOL + " NASTY.DAT --decode " + setting + " --annotations lines.tsv");
    const RunResult toStdout = run(EXPORT_TOOL + " NASTY.DAT --decode " + setting + " --annotations -");
    // Comes before the first ASSERT, which would leave the test at once and keep the variable set
    // for later ones.
    unsetenv("SIGROKDECODE_DIR");
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    const std::string table = dir.read("lines.tsv");
    EXPECT_EQ(toStdout.out, table);
    std::vector<std::string> rows;
    std::istringstream in(table);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "start\tend\ttime_ms\tdecoder\trow\ttext");
    // The tabs on both sides make the name match as a whole field and not as part of a text.
    const auto line = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("\tzap_lines\t") != std::string::npos; });
    ASSERT_NE(line, rows.end()) << table;
    std::vector<std::string> fields;
    std::istringstream cells(*line);
    for (std::string field; std::getline(cells, field, '\t');) fields.push_back(field);
    // A tab left raw in the text would give a seventh field, and a raw newline would cut the row
    // short.
    ASSERT_EQ(fields.size(), 6u) << *line;
    EXPECT_EQ(fields[3], "zap_lines");
    EXPECT_EQ(fields[4], "lines");
    // Each control byte becomes \x and two digits, the two-byte character byte by byte. The
    // backslash is doubled, so a backslash that was sent cannot be mistaken for the start of an
    // escape.
    EXPECT_EQ(fields[5], "A\\x1b]0;t\\x07\\x1b]52;c;aGk=\\x07\\xc2\\x9b\\x09B\\x0aC\\\\");
    // Goes over the whole table, other rows included: apart from its own tabs and newlines it may
    // hold only printable ASCII.
    for (const char c : table) EXPECT_TRUE(c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
}

#else

// Without decoders only the decoding is refused; a plain VCD export must still succeed.
TEST_F(AnnotationsExportTest, SaysTheDecodersAreNotInstalled) {
    const RunResult r = exportTool("--decode uart:rx=3 --annotations -");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("protocol decoders not installed"), std::string::npos) << r.err;
    EXPECT_EQ(exportTool("--vcd sim.vcd").status, 0);
}

#endif

}  // namespace
}  // namespace zap

/*
 * Runs the export program as a child process in a temporary directory and checks what a user would
 * see: exit status, both output streams and the files left behind. The fixture puts a valid
 * capture there first, and run() collects the streams and then removes its own two files so that
 * fileCount() sees only what the test and the tool made. Expected text comes from calling the
 * writers in this process on the same fixture bytes. Pictures are decoded to grey levels and
 * compared either at chosen pixels or, pixel for pixel, with the view drawn in this process.
 */
#include <png.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>

#include "export/csv_writer.h"
#include "export/vcd_writer.h"
#include "model/analyzer_state.h"
#include "files/data_file_codec.h"
#include "platform/graphics/graphics.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"
#include "files/data_file_fixture.h"
#include "support/temp_dir.h"
#include "support/binary_dir.h"
#include "version.h"

namespace zap {
namespace {

namespace fs = std::filesystem;

const std::string EXPORT_TOOL = zap::testing::binaryDir() + "/zapla-export";

struct RunResult {
    // Stays -1 when the command did not end by exiting, so no expected exit code can match by
    // accident.
    int status = -1;
    std::string out;
    std::string err;
};

class ExportToolTest : public ::testing::Test {
protected:
    testing::TempDir dir;

    // Each test therefore starts with exactly one file, which the counts from fileCount() include.
    ExportToolTest() { dir.write("CAP.DAT", testing::DataFileFixture().bytes); }

    // Arguments go through the shell as they stand; the tests use plain names.
    RunResult run(const std::string& arguments) {
        // The redirections use relative names, as the tests' arguments do, so the current
        // directory has to be the one dir reads from.
        const std::string command = EXPORT_TOOL + " " + arguments + " >stdout.txt 2>stderr.txt";
        const int raw = std::system(command.c_str());
        RunResult result;
        // std::system gives a wait status, not an exit code: on Linux an exit with 2 arrives as
        // 512, and WEXITSTATUS turns it back into 2.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = dir.read("stdout.txt");
        result.err = dir.read("stderr.txt");
        // Without these removals each file count would be two too high.
        fs::remove(dir.path() / "stdout.txt");
        fs::remove(dir.path() / "stderr.txt");
        return result;
    }
    // Counts directly contained entries only: a folder is one entry, whatever it holds.
    std::size_t fileCount() {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++n;
        return n;
    }
};

// The expected text for CAP.DAT, made from the same bytes without the tool. Comparing with it
// checks that the tool picks the right capture, names and writer; the formats themselves are
// pinned in the writers' own tests.
std::string rendered(const ExportWriter& writer) {
    DataFileContents contents;
    const std::string bytes = testing::DataFileFixture().bytes;
    decodeDataFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, contents);
    std::string out, error;
    writer.write(contents.capture, out, error);
    return out;
}

TEST_F(ExportToolTest, WritesEveryFormatAskedFor) {
    const RunResult r = run("CAP.DAT --vcd out.vcd --csv out.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("out.vcd"), rendered(VcdWriter()));
    EXPECT_EQ(dir.read("out.csv"), rendered(CsvWriter()));
    // CAP.DAT and the two exports. A temporary file left over from writing would make it four.
    EXPECT_EQ(fileCount(), 3u);
}

TEST_F(ExportToolTest, TextFormatsNameTheChannelsAsTheConfigurationDoes) {
    // Only two of the five channels are named here, so the other three must fall back to their
    // default names, ch2 to ch4.
    dir.write("ZOZUZADA.CFG", "379\n200\nSCK MOSI\n");
    const RunResult r = run("CAP.DAT --vcd out.vcd --csv out.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    const ChannelNames names{"SCK", "MOSI", "ch2", "ch3", "ch4"};
    EXPECT_EQ(dir.read("out.vcd"), rendered(VcdWriter(names)));
    EXPECT_EQ(dir.read("out.csv"), rendered(CsvWriter(names)));
}

TEST_F(ExportToolTest, HelpAndVersion) {
    const RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this is a "starts with" test; a text
    // found further on gives npos.
    EXPECT_EQ(help.out.rfind("usage: zapla-export CAPTURE.DAT", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const RunResult version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zapla-export ") + programVersion() + "\n");
}

TEST_F(ExportToolTest, UsageErrorsExitTwoWithTheUsage) {
    // Each says is a fragment looked for anywhere in the error output, so it can be shorter than
    // the whole message.
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"", "no data file given"},
        {"CAP.DAT", "no output asked for"},
        {"CAP.DAT --vcd", "--vcd needs a value"},
        {"CAP.DAT --svg out.svg", "unknown option '--svg'"},
        {"CAP.DAT OTHER.DAT --vcd out.vcd", "one data file at a time"},
        {"CAP.DAT --vcd a.vcd --vcd b.vcd", "--vcd given twice"},
        {"CAP.DAT --png out.png --at 8192", "--at takes a sample index 0..8191, not '8192'"},
        {"CAP.DAT --png out.png --at 12x", "not '12x'"},
        {"CAP.DAT --vcd out.vcd --at 10", "--at and --invert go with --png"},
        {"CAP.DAT --png out.png --zoom 3:1", "--zoom takes a level 8:1, 4:1, 2:1, 1:1, 1:2, 1:4, 1:8 or 1:16, not '3:1'"},
        {"CAP.DAT --png out.png --marker 8192", "--marker takes a sample index 0..8191, not '8192'"},
        {"CAP.DAT --csv out.csv --zoom 1:2", "go with --png"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err.rfind("zapla-export: ", 0), 0u) << c.arguments;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: zapla-export"), std::string::npos) << c.arguments;
        // Only CAP.DAT may remain. Several cases name a usable output before or after the mistake,
        // so the whole command line has to be checked before an output is created. OTHER.DAT does
        // not exist either, yet its case must end in the usage error with status 2, not in a file
        // error with status 1.
        EXPECT_EQ(fileCount(), 1u) << c.arguments;
    }
}

TEST_F(ExportToolTest, BadCaptureExitsOneAndWritesNothing) {
    dir.write("SHORT.DAT", testing::DataFileFixture().bytes.substr(0, 100));
    // Keeps the full length and spoils one word, so this file gets past the length check that
    // stops SHORT.DAT and fails on the clock code.
    dir.write("CLOCK.DAT", testing::DataFileFixture().setWord(4, 9).bytes);
    fs::create_directory(dir.path() / "FOLDER");
    // An export from an earlier run: a failed run must leave its contents alone, not just avoid
    // creating new files.
    dir.write("out.vcd", "previous export");
    const struct {
        const char* capture;
        const char* line;
    } cases[] = {
        {"MISSING.DAT", "zapla-export: MISSING.DAT: No such file or directory\n"},
        {"SHORT.DAT", "zapla-export: SHORT.DAT: not a ZAP data file: shorter than the 16896 bytes of a data file\n"},
        {"CLOCK.DAT", "zapla-export: CLOCK.DAT: not a ZAP data file: clock code outside 3..7\n"},
        {"FOLDER", "zapla-export: FOLDER: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(std::string(c.capture) + " --vcd out.vcd --csv out.csv");
        EXPECT_EQ(r.status, 1) << c.capture;
        // Compared whole, unlike the usage errors: one line and no usage text after it.
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(dir.read("out.vcd"), "previous export") << c.capture;
        EXPECT_FALSE(dir.exists("out.csv")) << c.capture;
        // CAP.DAT, SHORT.DAT, CLOCK.DAT, FOLDER and the old out.vcd.
        EXPECT_EQ(fileCount(), 5u) << c.capture;
    }
}

TEST_F(ExportToolTest, UnwritableOutputExitsOneAndLeavesNoFile) {
    fs::create_directory(dir.path() / "FOLDER");
    const struct {
        const char* output;
        const char* line;
    } cases[] = {
        {"nowhere/out.vcd", "zapla-export: nowhere/out.vcd: cannot create: No such file or directory\n"},
        {"FOLDER", "zapla-export: FOLDER: cannot create: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(std::string("CAP.DAT --vcd ") + c.output);
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(fileCount(), 2u) << c.output;
        // fileCount() does not look inside folders, so a file put into FOLDER would go unnoticed
        // without this.
        EXPECT_TRUE(fs::is_empty(dir.path() / "FOLDER"));
    }
}

TEST_F(ExportToolTest, NamesAndValuesAreEchoedEscaped) {
    // printf makes the control bytes, so the shell passes them as they are.
    const struct {
        // Two layers of escapes are at work. The C++ literal hands printf the four characters
        // \033, printf turns them into the byte 0x1b, and the tool must print that byte as the
        // four visible characters \x1b. Likewise octal 233 becomes \x9b and the newline becomes
        // \x0a.
        const char* arguments;
        const char* says;
    } cases[] = {
        {"\"$(printf 'NO\\033]0;owned\\007.DAT')\" --vcd out.vcd",
         "zapla-export: NO\\x1b]0;owned\\x07.DAT: No such file or directory\n"},
        {"CAP.DAT --vcd \"$(printf 'nowhere/\\233\\nx.vcd')\"",
         "zapla-export: nowhere/\\x9b\\x0ax.vcd: cannot create: No such file or directory\n"},
        {"CAP.DAT \"$(printf -- '--\\033[2J')\"", "zapla-export: unknown option '--\\x1b[2J'\n"},
        {"CAP.DAT --png out.png --at \"$(printf '1\\033[H')\"", "not '1\\x1b[H'"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.arguments);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << "\n" << r.err;
        // Finding the escaped form does not rule out that the raw byte was printed as well, so the
        // raw bytes are searched for too. Newline is not in the set because the message itself
        // ends with one.
        EXPECT_EQ(r.err.find_first_of("\x1b\x07\x9b"), std::string::npos) << c.arguments;
    }
}

// The picture's grey levels, row by row; empty when it is no 640x200 PNG.
std::vector<std::uint8_t> decodeGreyPng(const std::string& bytes) {
    // libpng's simplified reader needs the structure zeroed and the version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    if (image.width != 640 || image.height != 200) {
        // Leaving between begin and finish means the reader's memory has to be freed here;
        // png_image_finish_read frees it on its own.
        png_image_free(&image);
        return {};
    }
    // Has to be set before PNG_IMAGE_SIZE, which works out the buffer from the format: one byte a
    // pixel here, 640 x 200 = 128000 bytes. The row stride of 0 below packs the rows, so pixel (x,
    // y) is at y * 640 + x.
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return {};
    return grey;
}

TEST_F(ExportToolTest, PngIsTheTimingViewsPicture) {
    // Channel 0 of the fixture at the opening window's left edge (3939) and
    // at --at 100, drawn dark on white unless --invert.
    const struct {
        const char* options;
        // The left edge expected in the picture, which is not always the one asked for: --at 8000
        // is held back to the last position a full window can take.
        int left;
        bool inverted;
    } cases[] = {{"", 3939, false}, {"--at 100", 100, false}, {"--invert --at 8000", WINDOW_LAST_LEFT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const RunResult r = run(std::string("CAP.DAT --png out.png ") + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> grey = decodeGreyPng(dir.read("out.png"));
        ASSERT_EQ(grey.size(), 640u * 200u);
        const std::uint8_t ink = c.inverted ? 255 : 0;
        const std::uint8_t paper = c.inverted ? 0 : 255;
        const auto at = [&](int x, int y) { return grey[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]; };
        EXPECT_EQ(at(639, 199), paper);
        const bool high = (testing::fixtureSample(static_cast<std::size_t>(c.left)) & 1) != 0;
        // Channel 0 is bit 0 of the sample. Ink at the row of its level and paper at the row of
        // the other level show that the trace follows the data; a solid block would pass the first
        // check alone.
        EXPECT_EQ(at(20, traceY(0, high)), ink);
        EXPECT_EQ(at(20, traceY(0, !high)), paper);
        // The cursor stands on the trigger, or mid-window when that is outside.
        const int cursor = (TRIGGER_INDEX >= c.left && TRIGGER_INDEX < c.left + 310) ? TRIGGER_INDEX : c.left + 155;
        // The window spans 310 samples: with left edge 100 it ends at 409, and the cursor is
        // expected at 100 + 155 = 255.
        EXPECT_EQ(at(positionX(cursor, c.left), 150), ink);
        int titleInk = 0;
        for (int x = 0; x < 640; ++x)
            for (int y = 5; y < 13; ++y) titleInk += at(x, y) == ink;
        // A rough check that some text stands in rows 5 to 12; its wording is not compared.
        EXPECT_GT(titleInk, 100);
    }
}

TEST_F(ExportToolTest, PngAtAZoomLevelWithAMarkerIsWhatTheViewDraws) {
    DataFileContents contents;
    const std::string bytes = testing::DataFileFixture().bytes;
    decodeDataFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, contents);
    const Capture& capture = contents.capture;
    const struct {
        const char* options;
        // Position in the list of levels from 8:1 down to 1:16, counted from 0: 1:2 is 4 and 1:16
        // is 7. At 1:16 the 8192 samples need only 512 columns, so the window starts at 0.
        int zoom;
        int left;
        std::optional<int> marker;
    } cases[] = {
        {"--zoom 1:16 --marker 4000", 7, 0, 4000},
        {"--zoom 8:1", 0, TRIGGER_INDEX - 38, std::nullopt},
        {"--zoom 1:2 --at 100 --marker 150", 4, 100, 150},
        {"--marker 4100", OPENING_ZOOM, 3939, 4100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const RunResult r = run(std::string("CAP.DAT --png out.png ") + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> grey = decodeGreyPng(dir.read("out.png"));
        ASSERT_EQ(grey.size(), 640u * 200u);
        TimingViewState state;
        state.zoom = c.zoom;
        state.leftIndex = static_cast<std::int16_t>(c.left);
        state.cursorIndex = TRIGGER_INDEX;
        if (c.marker) state.marker = static_cast<std::int16_t>(*c.marker);
        // Zoom and left edge have to be set before this call, which adjusts the state to the
        // samples there are.
        keepViewInSamples(state, TRACE_COLUMNS);
        // The picture goes to the shared graphics screen, which graphicsPixel() reads back below.
        drawTimingPicture(capture, state);
        // Counting gives one failure with a number instead of up to 128000 of them. A black pixel
        // in the file must be a set pixel on the screen.
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x)
                differing += (grey[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] == 0) != graphicsPixel(x, y);
        EXPECT_EQ(differing, 0);
        if (c.marker) {
            // Two pictures that both lacked the marker's text would still agree, so the rows from
            // 182 down are checked for ink separately.
            EXPECT_GT(std::count(grey.begin() + 182 * 640, grey.end(), std::uint8_t{0}), 100) << "the marker's row";
        }
    }
}

}  // namespace
}  // namespace zap

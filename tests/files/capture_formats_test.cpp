/*
 * Takes captures through files and back: ZAP's own session files, VCD and CSV read through
 * libsigrok, and files that sigrok-cli wrote or has to read. randomCapture() supplies reproducible
 * samples, saveCapture() and loadCapture() make the round trip in a temporary directory, and the
 * tests compare samples, rate, names and trigger. Damaged files must come back as a refusal with a
 * one-line problem, even when the reader crashes. The last test covers only how a file name is
 * split from the options behind it and needs no libsigrok.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/vcd_writer.h"
#include "files/capture_formats.h"
#include "files/file_request.h"
#include "platform/sigrok/sigrok_library.h"
#include "support/sigrok_cli.h"
#include "support/temp_dir.h"

namespace zap {
namespace {

// A capture of pseudo-random words of this many channels: every word
// differs from the one before, so a sample lost or moved shows.
Capture randomCapture(SampleIndex samples, int channels, std::uint64_t rate, unsigned seed) {
    // The same seed gives the same words on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    // Keeps the bits of the existing channels only: 3 channels give the mask 7.
    const auto mask = static_cast<std::uint16_t>(channels >= 16 ? 0xFFFF : (1u << channels) - 1);
    // Up to eight channels a sample takes one byte, beyond that two. The tests that compare sizes
    // with sigrok-cli's binary output rely on this.
    SampleStore store(channels > 8 ? 2 : 1);
    std::vector<std::uint16_t> words(static_cast<std::size_t>(samples));
    for (auto& w : words) w = static_cast<std::uint16_t>(random() & mask);
    store.appendWords(words);
    Capture capture;
    capture.setSamples(std::move(store));
    capture.channelCount = channels;
    for (int k = 0; k < channels; ++k) capture.channelNames.push_back("line" + std::to_string(k));
    capture.timeBase = TimeBase::ofRate(rate);
    capture.firstIndex = 0;
    // The last index is itself valid, hence the - 1.
    capture.lastIndex = samples - 1;
    capture.clockOrigin = 0;
    // Tests that want a trigger clear this and set clockOrigin to the trigger's sample.
    capture.noTrigger = true;
    return capture;
}

class SigrokFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!sigrokBuiltIn()) GTEST_SKIP() << "built without libsigrok: no session files";
    }
    testing::TempDir dir;
    std::string at(const std::string& name) const { return (dir.path() / name).string(); }
    std::string run(const std::string& command) {
        int status = -1;
        std::string out = testing::standardOutputOf("cd '" + dir.path().string() + "' && " + command, status);
        // Not fatal: the failure is recorded and the caller goes on with whatever the command
        // printed.
        EXPECT_EQ(status, 0) << command;
        return out;
    }
};

TEST_F(SigrokFilesTest, SessionFilesKeepSamplesRateAndNamesAtEveryWidth) {
    struct Case {
        SampleIndex samples;
        int channels;
        // The widths cover both one and two bytes a sample, with a single sample at 1 Hz as the
        // smallest file. The larger counts are not round, so their last block of data is unlikely
        // to be a full one.
        std::uint64_t rate;
    } const cases[] = {{1, 1, 1}, {70'001, 1, 24'000'000}, {3'000'017, 8, 1'000'000}, {250'009, 16, 100'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels");
        const Capture written = randomCapture(c.samples, c.channels, c.rate, static_cast<unsigned>(c.samples));
        // Each case saves to the same name, so saving must also replace an existing file
        // completely.
        ASSERT_EQ(saveCapture(at("x.sr"), CaptureSettings{}, written).status, SaveStatus::Saved);
        const LoadedCapture loaded = loadCapture(parseFileRequest(at("x.sr")));
        ASSERT_TRUE(loaded.ok) << loaded.problem;
        EXPECT_STREQ(loaded.format, "sr");
        // A session file brings a capture but no analyzer settings, and the loader has to say so
        // instead of returning defaults.
        EXPECT_FALSE(loaded.settings.has_value());
        EXPECT_EQ(loaded.capture.channelCount, c.channels);
        EXPECT_EQ(loaded.capture.channelNames, written.channelNames);
        EXPECT_EQ(loaded.capture.timeBase.rateHz(), c.rate);
        EXPECT_EQ(loaded.capture.firstIndex, 0);
        EXPECT_EQ(loaded.capture.lastIndex, c.samples - 1);
        EXPECT_TRUE(loaded.capture.samples() == written.samples());
    }
}

// libsigrok 0.5's session files keep no trigger: ZAP keeps it in a
// metadata group of its own, which it reads back and sigrok-cli passes over.
TEST_F(SigrokFilesTest, SessionFilesKeepTheTriggerInZapsOwnGroup) {
    // The first sample, one inside and the last. Index 0 matters most: a trigger there must not be
    // taken for no trigger.
    for (const SampleIndex trigger : {SampleIndex{0}, SampleIndex{100'000}, SampleIndex{999'999}}) {
        SCOPED_TRACE(trigger);
        Capture written = randomCapture(1'000'000, 8, 1'000'000, 7);
        written.noTrigger = false;
        written.clockOrigin = trigger;
        ASSERT_EQ(saveCapture(at("t.sr"), CaptureSettings{}, written).status, SaveStatus::Saved);
        const LoadedCapture loaded = loadCapture(parseFileRequest(at("t.sr")));
        ASSERT_TRUE(loaded.ok) << loaded.problem;
        EXPECT_FALSE(loaded.capture.noTrigger);
        EXPECT_EQ(loaded.capture.triggerIndex(), trigger);
        EXPECT_TRUE(loaded.capture.samples() == written.samples());
        if (testing::haveSigrokCli()) {
            // Eight channels make one byte a sample, so the extra group must add nothing to the
            // samples sigrok-cli sees.
            EXPECT_EQ(run("sigrok-cli -i t.sr -O binary").size(), 1'000'000u);
        }
    }
    // The trigger counts from the first valid sample the file holds.
    Capture part = randomCapture(5000, 4, 1'000, 9);
    // The file then starts at sample 1000, which becomes index 0 when loaded, and the trigger at
    // 1500 becomes 1500 - 1000 = 500.
    part.firstIndex = 1000;
    part.noTrigger = false;
    part.clockOrigin = 1500;
    ASSERT_EQ(saveCapture(at("part.sr"), CaptureSettings{}, part).status, SaveStatus::Saved);
    const LoadedCapture loaded = loadCapture(parseFileRequest(at("part.sr")));
    ASSERT_TRUE(loaded.ok) << loaded.problem;
    EXPECT_EQ(loaded.capture.triggerIndex(), 500);
    // Without a trigger there is none to keep.
    ASSERT_EQ(saveCapture(at("none.sr"), CaptureSettings{}, randomCapture(100, 2, 1'000, 3)).status, SaveStatus::Saved);
    // With no trigger saved, the loader must set the flag and not report a trigger at sample 0.
    EXPECT_TRUE(loadCapture(parseFileRequest(at("none.sr"))).capture.noTrigger);
}

TEST_F(SigrokFilesTest, SigrokCliReadsWhatZapWritesAndZapReadsWhatSigrokCliWrites) {
    ZAP_REQUIRE_SIGROK_CLI();
    // Sixteen channels: two bytes a sample, low byte first, in sigrok's own reading too.
    const Capture written = randomCapture(99'991, 16, 10'000'000, 5);
    ASSERT_EQ(saveCapture(at("zap.sr"), CaptureSettings{}, written).status, SaveStatus::Saved);
    const std::string raw = run("sigrok-cli -i zap.sr -O binary");
    // This covers the first chunk only, so the capture has to be small enough to fit in it: 99991
    // samples of two bytes are 199982 bytes.
    const std::span<const std::uint8_t> stored = written.samples().chunkBytes(0);
    // Has to be fatal: std::equal below takes only the start of raw and would read past its end if
    // it were shorter.
    ASSERT_EQ(raw.size(), stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), reinterpret_cast<const std::uint8_t*>(raw.data())));
    const std::string shown = run("sigrok-cli -i zap.sr --show");
    EXPECT_NE(shown.find("Samplerate: 10000000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("- line15: logic"), std::string::npos) << shown;

    // The demo device's patterns, as sigrok-cli saves them.
    run("sigrok-cli -d demo -C D0,D1,D2,D3,D4,D5,D6,D7 --config samplerate=2m --samples 54321 -o demo.sr");
    const LoadedCapture demo = loadCapture(parseFileRequest(at("demo.sr")));
    ASSERT_TRUE(demo.ok) << demo.problem;
    EXPECT_EQ(demo.capture.channelCount, 8);
    EXPECT_EQ(demo.capture.channelNames, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}));
    EXPECT_EQ(demo.capture.timeBase.rateHz(), 2'000'000u);
    const std::string demoBytes = run("sigrok-cli -i demo.sr -O binary");
    // With eight channels each byte of the binary output is one sample, so the size of the text is
    // the sample count.
    ASSERT_EQ(demo.capture.sampleCount(), static_cast<SampleIndex>(demoBytes.size()));
    for (SampleIndex i = 0; i < demo.capture.sampleCount(); ++i)
        ASSERT_EQ(demo.capture.sample(i), static_cast<std::uint8_t>(demoBytes[static_cast<std::size_t>(i)])) << i;

    // The same samples through VCD and CSV, read by libsigrok's input
    // modules: ZAP's VCD has the period as its timescale; sigrok's own
    // rounds it to 100 ns, which downsampling by 5 takes back.
    std::string vcd;
    std::string error;
    ASSERT_TRUE(VcdWriter().write(demo.capture, vcd, error)) << error;
    // One period at 2 MHz is 500 ns.
    EXPECT_NE(vcd.find("$timescale 500 ns $end"), std::string::npos);
    dir.write("zap.vcd", vcd);
    run("sigrok-cli -i demo.sr -O vcd -o demo.vcd");
    run("sigrok-cli -i demo.sr -O csv -o demo.csv");
    // The options after the colon supply what the file cannot: a rate for the CSV, written in two
    // ways, and for sigrok's VCD a factor of 5 that brings 10 MHz from its 100 ns steps back to 2
    // MHz. All four must load as the same capture.
    for (const char* name : {"zap.vcd", "demo.vcd:downsample=5", "demo.csv:samplerate=2m", "demo.csv:format=csv:samplerate=2000000"}) {
        SCOPED_TRACE(name);
        const LoadedCapture other = loadCapture(parseFileRequest(at(name)));
        ASSERT_TRUE(other.ok) << other.problem;
        EXPECT_STREQ(other.format, "sigrok input");
        EXPECT_EQ(other.capture.timeBase.rateHz(), 2'000'000u);
        // Checked before the loop so that no sample is asked for beyond the end of a shorter
        // capture.
        ASSERT_EQ(other.capture.sampleCount(), demo.capture.sampleCount());
        for (SampleIndex i = 0; i < demo.capture.sampleCount(); ++i)
            ASSERT_EQ(other.capture.sample(i) & 0xFF, demo.capture.sample(i)) << i;
    }
}

TEST_F(SigrokFilesTest, BadAndTruncatedFilesAreRefusedWithOneLine) {
    const Capture written = randomCapture(200'000, 8, 1'000'000, 9);
    ASSERT_EQ(saveCapture(at("whole.sr"), CaptureSettings{}, written).status, SaveStatus::Saved);
    std::ifstream in(at("whole.sr"), std::ios::binary);
    const std::string zip{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A zip archive keeps its directory at the end, so the first half has lost it.
    dir.write("half.sr", zip.substr(0, zip.size() / 2));
    dir.write("junk.sr", "this is no zip");
    // Breaks off inside $enddefinitions, before any sample.
    dir.write("cut.vcd", "$timescale 1 us $end\n$scope module a $end\n$var wire 1 ! d0 $end\n$upscope $end\n$enddef");
    dir.write("words.csv", "hello,world\nnot,logic\n");
    dir.write("empty.csv", "");
    // The last four names are about options: whole.sr is a good file and must still be refused
    // with an option that does not suit it, and words.csv is tried with an unknown option and with
    // a rate that is no number.
    for (const char* name : {"half.sr", "junk.sr", "cut.vcd", "words.csv", "empty.csv", "whole.sr:samplerate=5",
                             "whole.sr:format=nosuch", "words.csv:nosuch=1", "words.csv:samplerate=fast"}) {
        SCOPED_TRACE(name);
        const LoadedCapture loaded = loadCapture(parseFileRequest(at(name)));
        EXPECT_FALSE(loaded.ok);
        EXPECT_FALSE(loaded.problem.empty());
        // The problem has to fit on one line, even where the library has more to say.
        EXPECT_EQ(loaded.problem.find('\n'), std::string::npos) << loaded.problem;
    }
}

TEST_F(SigrokFilesTest, AFileThatCrashesLibsigrokIsRefusedAndTheProgramGoesOn) {
    // libsigrok 0.5.2's VCD reader takes "$tim" for a timescale, reads it as
    // 0 and divides by it; sigrok-cli dies of it (SIGFPE).
    dir.write("crash.vcd", "$tim\n$var wire 1 \" d $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n1\"\n#3\n1!\n");
    const LoadedCapture loaded = loadCapture(parseFileRequest(at("crash.vcd")));
    EXPECT_FALSE(loaded.ok);
    // The loader must turn the crash into an ordinary refusal that names the signal, while this
    // process keeps running.
    EXPECT_EQ(loaded.problem, "libsigrok's reader crashed on this file (Floating point exception)");
    // And the next file reads as ever.
    const Capture written = randomCapture(1000, 3, 1'000'000, 4);
    ASSERT_EQ(saveCapture(at("after.sr"), CaptureSettings{}, written).status, SaveStatus::Saved);
    const LoadedCapture after = loadCapture(parseFileRequest(at("after.sr")));
    ASSERT_TRUE(after.ok) << after.problem;
    EXPECT_TRUE(after.capture.samples() == written.samples());
}

TEST_F(SigrokFilesTest, ChannelNamesThatWouldBreakAVcdAreWrittenSoSigrokCliReadsThemBack) {
    ZAP_REQUIRE_SIGROK_CLI();
    Capture capture = randomCapture(5000, 3, 1'000'000, 11);
    // In a VCD, blanks separate tokens and $end closes a declaration, so these names would cut
    // their own $var lines short. Blanks and dollar signs are expected back as underscores.
    capture.channelNames = {"$end", "two words", "a$b"};
    std::string vcd;
    std::string error;
    ASSERT_TRUE(VcdWriter().write(capture, vcd, error)) << error;
    dir.write("names.vcd", vcd);
    const std::string shown = run("sigrok-cli -i names.vcd --show");
    for (const char* name : {"_end", "two_words", "a_b"}) EXPECT_NE(shown.find(std::string("- ") + name + ": logic"), std::string::npos) << shown;
    std::string bits = run("sigrok-cli -i names.vcd -O binary");
    // The VCD reader tells its rate as it goes, which the binary output prints as a line first.
    if (bits.rfind("META ", 0) == 0) bits.erase(0, bits.find('\n') + 1);
    // Three channels still take one byte a sample, so the size is the sample count once the META
    // line is gone.
    ASSERT_EQ(bits.size(), 5000u);
    for (SampleIndex i = 0; i < 5000; ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(bits[static_cast<std::size_t>(i)]), capture.sample(i)) << i;
}

TEST(FileRequest, OptionsFollowTheNameUnlessTheWholeTextNamesAFile) {
    testing::TempDir dir;
    // This file has to exist: its colon belongs to the name only because a file of that name is
    // found.
    dir.write("odd:name.csv", "x");
    using Options = std::vector<std::pair<std::string, std::string>>;
    // The full path, as the lookup does not run in the temporary directory.
    const std::string odd = (dir.path() / "odd:name.csv").string();
    struct Case {
        std::string text;
        FileRequest request;
    } const cases[] = {
        {"bus.csv", {"bus.csv", "", {}}},
        {"bus.csv:samplerate=1m", {"bus.csv", "", Options{{"samplerate", "1m"}}}},
        {"dump.txt:format=csv:samplerate=1m:header=false",
         {"dump.txt", "csv", Options{{"samplerate", "1m"}, {"header", "false"}}}},
        {"a:b:c", {"a:b:c", "", {}}},  // nothing after a colon reads as options
        {odd, {odd, "", {}}},
        {odd + ":samplerate=5", {odd, "", Options{{"samplerate", "5"}}}},
    };
    // The request holds the name, the format and the remaining options in order. A format option
    // fills the format field and is not repeated in the list. For the last case the whole text
    // names no file, so the trailing samplerate=5 is split off while the colon inside the name
    // stays.
    for (const Case& c : cases) EXPECT_EQ(parseFileRequest(c.text), c.request) << c.text;
}

}  // namespace
}  // namespace zap

/*
 * Checks data file encoding and decoding against each other and against a 16896-byte image built
 * by hand. The same capture exists twice, as a struct from fixtureContents and as raw bytes from
 * DataFileFixture, so a mistake shared by encoder and decoder cannot cancel itself out. Field
 * tests patch one value in the raw bytes and decode. Extension tests go the other way: they set
 * fields in the struct, encode, look at single header bytes, decode and encode again. The
 * extensions live in the reserved bytes from offset 16 up to the samples and count only when
 * marker and version match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include "files/data_file_codec.h"
#include "files/data_file_fixture.h"

namespace zap {
namespace {

// The span points into the string's own storage, so the string must live until the decode is done.
// A temporary such as DataFileFixture().bytes lasts to the end of the full expression, which
// covers a decode written inside an assertion.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// These values must stay in step with the header bytes in DataFileFixture. For example, lastIndex
// 8190 is 0x1FFE and stands there as FE 1F; changing one side alone breaks the comparisons.
DataFileContents fixtureContents() {
    DataFileContents c;
    c.settings.clockRate = clockRateForDivisor(200);
    c.settings.clockSelect = 5;
    c.settings.triggerPattern = 0x00A5;
    c.settings.triggerDontCare = 0x000F;
    c.settings.triggerHoldClocks = 1;
    std::array<std::uint16_t, RING_SIZE> words{};
    // The raw image uses the same formula. Sample 1 is 0x9E37 ^ 0x1234 = 0x8C03, stored there as
    // 03 8C.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = testing::fixtureSample(i);
    // A decode derives the period, so the fixture carries it too.
    c.capture = timerCapture(words, c.settings.clockRate, c.settings.clockSelect);
    // The indexes come after the timerCapture assignment, which replaces the whole capture and
    // would overwrite them.
    c.capture.firstIndex = 17;
    c.capture.lastIndex = 8190;
    return c;
}

TEST(DataFileCodec, EncodesTheLayoutByteForByte) {
    // The 0xEE filling makes a byte that the encoder skips differ from the expected image, even
    // where that image holds zero.
    std::vector<std::uint8_t> image(DATA_FILE_SIZE, 0xEE);
    encodeDataFile(fixtureContents(), std::span<std::uint8_t, DATA_FILE_SIZE>(image.data(), DATA_FILE_SIZE));
    // The comparison is with saved(), not bytes, because a save writes zeros where the raw fixture
    // has junk.
    const std::string expected = testing::DataFileFixture().saved();
    ASSERT_EQ(expected.size(), 16896u);
    for (std::size_t i = 0; i < DATA_FILE_SIZE; ++i)
        ASSERT_EQ(image[i], static_cast<std::uint8_t>(expected[i])) << "offset " << i;
}

TEST(DataFileCodec, DecodesTheFixtureAndIgnoresReservedBytes) {
    DataFileContents decoded;
    ASSERT_EQ(decodeDataFile(bytesOf(testing::DataFileFixture().bytes), decoded), DataFileProblem::None);
    EXPECT_EQ(decoded, fixtureContents());
    // The bits are compared so that the rate must match to the last place: bytes 13 61 43 3C, low
    // byte first, give 0x3C436113.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded.settings.clockRate), 0x3C436113u);
}

TEST(DataFileCodec, ReadsOnlyTheFirst16896Bytes) {
    std::string longer = testing::DataFileFixture().bytes + std::string(1000, '\x7F');
    DataFileContents decoded;
    ASSERT_EQ(decodeDataFile(bytesOf(longer), decoded), DataFileProblem::None);
    EXPECT_EQ(decoded, fixtureContents());
}

TEST(DataFileCodec, SignedFieldsRoundTrip) {
    DataFileContents c = fixtureContents();
    // In two's complement -2 is 0xFFFE, so offset 10 must hold FE and offset 11 FF. The samples
    // 0xFFFF and 0x8000 sit in the first and last slot, where a wrong sign extension or a loop one
    // short would show.
    c.settings.triggerHoldClocks = -2;
    c.settings.triggerPattern = 0xFF00;
    c.settings.triggerDontCare = 0x8001;
    c.capture.setSample(0, 0xFFFF);
    c.capture.setSample(8191, 0x8000);
    std::vector<std::uint8_t> image(DATA_FILE_SIZE);
    encodeDataFile(c, std::span<std::uint8_t, DATA_FILE_SIZE>(image.data(), DATA_FILE_SIZE));
    EXPECT_EQ(image[10], 0xFE);
    EXPECT_EQ(image[11], 0xFF);
    DataFileContents decoded;
    ASSERT_EQ(decodeDataFile(image, decoded), DataFileProblem::None);
    EXPECT_EQ(decoded, c);
}

TEST(DataFileCodec, AcceptsEveryValueACaptureCanHave) {
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        bool isLong;
    };
    // Each row changes one field and leaves the others at the fixture's values. The indexes are
    // judged one at a time, not as a pair: first index 8191 loads beside last index 8190, and last
    // index 0 beside first index 17.
    const Case cases[] = {
        {"clock code 3", 4, 3, false},
        {"clock code 7", 4, 7, false},
        {"first index 0", 12, 0, false},
        {"first index 8191 (empty key-ended capture)", 12, 8191, false},
        {"last index 0", 14, 0, false},
        {"last index 8191", 14, 8191, false},
        {"rate of count 1", 0, std::bit_cast<std::uint32_t>(clockRateForDivisor(1)), true},
        {"rate of count 65535", 0, std::bit_cast<std::uint32_t>(clockRateForDivisor(65535)), true},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps an earlier patch from reaching a later case.
        testing::DataFileFixture file;
        if (c.isLong) file.setLong(c.offset, c.value);
        else file.setWord(c.offset, static_cast<std::uint16_t>(c.value));
        DataFileContents decoded;
        EXPECT_EQ(decodeDataFile(bytesOf(file.bytes), decoded), DataFileProblem::None) << c.what;
    }
}

TEST(DataFileCodec, RefusesWhatNoCaptureHasAndLeavesTheContents) {
    const auto rate = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t offset;
        std::uint32_t value;
        bool isLong;
        DataFileProblem problem;
    };
    // The limits are tested from just outside: 8192 is one past the last sample, and nextafter
    // gives the very next float above the rate of count 1 or below that of count 65535. The rates
    // of the two counts themselves load in the test above. 0xFFFF and 0x8000 are -1 and -32768 as
    // signed 16-bit words.
    const Case cases[] = {
        {"empty", 0, 0, 0, false, DataFileProblem::TooShort},
        {"4 bytes", 4, 0, 0, false, DataFileProblem::TooShort},
        {"one byte short", 16895, 0, 0, false, DataFileProblem::TooShort},
        {"clock code 2", 16896, 4, 2, false, DataFileProblem::BadClockSelect},
        {"clock code 8", 16896, 4, 8, false, DataFileProblem::BadClockSelect},
        {"clock code -1", 16896, 4, 0xFFFF, false, DataFileProblem::BadClockSelect},
        {"first index -1", 16896, 12, 0xFFFF, false, DataFileProblem::BadFirstIndex},
        {"first index 8192", 16896, 12, 8192, false, DataFileProblem::BadFirstIndex},
        {"last index 8192", 16896, 14, 8192, false, DataFileProblem::BadLastIndex},
        {"last index -32768", 16896, 14, 0x8000, false, DataFileProblem::BadLastIndex},
        {"rate NaN", 16896, 0, rate(std::numeric_limits<float>::quiet_NaN()), true, DataFileProblem::BadClockRate},
        {"rate 0", 16896, 0, 0, true, DataFileProblem::BadClockRate},
        {"rate -0", 16896, 0, 0x80000000u, true, DataFileProblem::BadClockRate},
        {"rate negative", 16896, 0, rate(-0.011925f), true, DataFileProblem::BadClockRate},
        {"rate infinite", 16896, 0, rate(std::numeric_limits<float>::infinity()), true, DataFileProblem::BadClockRate},
        {"rate above count 1", 16896, 0, rate(std::nextafter(clockRateForDivisor(1), 3.0f)), true, DataFileProblem::BadClockRate},
        {"rate below count 65535", 16896, 0, rate(std::nextafter(clockRateForDivisor(65535), 0.0f)), true,
         DataFileProblem::BadClockRate},
    };
    for (const Case& c : cases) {
        testing::DataFileFixture file;
        if (c.isLong) file.setLong(c.offset, c.value);
        else file.setWord(c.offset, static_cast<std::uint16_t>(c.value));
        // The cut comes after the patch, since setWord and setLong write by index into the string
        // and need the full length.
        file.bytes.resize(c.length);
        DataFileContents untouched;
        // Neither 42 nor samples of 0x5555 occur in the fixture, so a decoder that stored some
        // fields before it refused the file would be caught by the comparison with the copy.
        untouched.settings.clockSelect = 42;
        untouched.capture.fillSamples(0x5555);
        DataFileContents contents = untouched;
        EXPECT_EQ(decodeDataFile(bytesOf(file.bytes), contents), c.problem) << c.what;
        EXPECT_EQ(contents, untouched) << c.what;
        EXPECT_STRNE(dataFileProblemText(c.problem), "") << c.what;
    }
}

std::vector<std::uint8_t> encoded(const DataFileContents& c) {
    std::vector<std::uint8_t> image(DATA_FILE_SIZE, 0xEE);
    encodeDataFile(c, std::span<std::uint8_t, DATA_FILE_SIZE>(image.data(), DATA_FILE_SIZE));
    return image;
}

// Runs the seed files through a decode and an encode. Seeds that carry the marker or do not decode
// are skipped, and the rest must come back unchanged except for zeroed reserved bytes.
TEST(DataFileExtensions, FilesWrittenBeforeLoadAsBeforeAndSaveBackByteForByte) {
    int files = 0;
    for (const char* folder : {"data_file_decoder", "export_writers"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZAP_SOURCE_DIR) / "tests/fuzz/corpus" / folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // A seed with the extensions is no file of an earlier version.
            if (bytes.size() >= DATA_FILE_HEADER_SIZE && bytes.compare(DATA_FILE_RESERVED_OFFSET, 4, "ZAPX") == 0) continue;
            DataFileContents decoded;
            if (decodeDataFile(bytesOf(bytes), decoded) != DataFileProblem::None) continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            EXPECT_FALSE(decoded.capture.noTrigger);
            // Joining both edge masks with OR checks in one step that neither has a bit set.
            EXPECT_EQ(decoded.settings.triggerRising | decoded.settings.triggerFalling, 0);
            EXPECT_EQ(decoded.capture.late.count, 0);
            EXPECT_TRUE(decoded.capture.late.marks.empty());
            // What was there, the reserved bytes as every version wrote them.
            std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + DATA_FILE_SIZE);
            std::fill(expected.begin() + DATA_FILE_RESERVED_OFFSET, expected.begin() + DATA_FILE_HEADER_SIZE, 0);
            EXPECT_EQ(encoded(decoded), expected);
        }
    }
    // Without a minimum the test would pass with nothing compared if all the seeds were skipped.
    EXPECT_GE(files, 4) << "the corpus holds the start-up save and simulator captures";
}

TEST(DataFileExtensions, RoundTripBehindTheMarkerWithTheLevelsInTheOldFields) {
    struct Case {
        const char* what;
        bool noTrigger;
        std::uint8_t rising, falling;
        std::vector<int> late;
    };
    std::vector<int> many;
    // This gives 1170 marks (3, 10, ... 8186), far more than the header can hold.
    for (int i = 3; i < 8190; i += 7) many.push_back(i);
    const std::vector<Case> cases = {
        {"no trigger", true, 0, 0, {}},
        {"edges", false, 0x10, 0x01, {}},
        {"late samples", false, 0, 0, {1, 4094, 8190}},
        {"more late samples than the marks that fit", false, 0, 0, many},
        {"everything", true, 0x06, 0x08, {0, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFileContents capture = fixtureContents();
        capture.capture.noTrigger = c.noTrigger;
        capture.settings.triggerRising = c.rising;
        capture.settings.triggerFalling = c.falling;
        for (const int i : c.late) capture.capture.late.marks.push_back(i);
        // The count is stored apart from the marks, so it can stay at 1170 when only some of the
        // marks are written.
        capture.capture.late.count = static_cast<std::uint16_t>(c.late.size());
        const std::vector<std::uint8_t> image = encoded(capture);
        EXPECT_EQ(std::string(image.begin() + 16, image.begin() + 20), "ZAPX");
        // Everything outside the reserved bytes is as an older version writes it.
        std::vector<std::uint8_t> older = encoded(fixtureContents());
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 16, older.begin()));
        EXPECT_TRUE(std::equal(image.begin() + DATA_FILE_HEADER_SIZE, image.end(), older.begin() + DATA_FILE_HEADER_SIZE));
        DataFileContents decoded;
        ASSERT_EQ(decodeDataFile(image, decoded), DataFileProblem::None);
        EXPECT_EQ(decoded.capture.noTrigger, c.noTrigger);
        EXPECT_EQ(decoded.settings.triggerRising, c.rising);
        EXPECT_EQ(decoded.settings.triggerFalling, c.falling);
        EXPECT_EQ(decoded.capture.late.count, c.late.size());
        // The marks are 16-bit words from offset 28 to the header's end at 512: (512 - 28) / 2 =
        // 242. Beyond that the decoded capture has fewer marks than the original, so comparing the
        // whole would fail.
        if (c.late.size() <= 242) {
            EXPECT_EQ(decoded, capture);
        } else {
            // The count whole, the first marks that fit.
            EXPECT_EQ(decoded.capture.late.marks.size(), 242u);
            for (std::size_t k = 0; k < 242; ++k) EXPECT_TRUE(decoded.capture.late.contains(c.late[k]));
        }
        EXPECT_EQ(encoded(decoded), image) << "a loaded file saves back as it was";
    }
}

// A trigger place other than 4094 and a pulse-width trigger go into the
// block at the header's end, with the late marks stopping before it; a
// reader that knows only the marks reads them as it always did.
TEST(DataFileExtensions, TriggerPlaceAndPulseRoundTripInTheBlockBehindTheMarker) {
    std::vector<int> many;
    for (int i = 3; i < 8190; i += 7) many.push_back(i);
    struct Case {
        const char* what;
        SampleIndex trigger;
        PulseTrigger pulse;
        std::vector<int> late;
    };
    // The pulse lengths are chosen for their width: 70000 does not fit in 16 bits and
    // 2'000'000'000'123 does not fit in 32, so a field cut short changes the value.
    const std::vector<Case> cases = {
        {"10 % before the trigger", 819, {}, {}},
        {"the trigger at the newest place", 8190, {}, {}},
        {"a pulse in samples", TRIGGER_INDEX, PulseTrigger{2, true, true, 70000, false}, {}},
        {"a pulse in time", 7372, PulseTrigger{4, false, false, 2'000'000'000'123ull, true}, {5, 9}},
        {"late marks beside the block", 819, {}, many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFileContents capture = fixtureContents();
        capture.capture.clockOrigin = c.trigger;
        capture.settings.pulse = c.pulse;
        for (const int i : c.late) capture.capture.late.marks.push_back(i);
        capture.capture.late.count = static_cast<std::uint16_t>(c.late.size());
        // Encoding expects a capture that the file can hold, so the test makes sure of that first.
        ASSERT_TRUE(fitsDataFile(capture.capture));
        const std::vector<std::uint8_t> image = encoded(capture);
        EXPECT_EQ(std::string(image.begin() + 16, image.begin() + 20), "ZAPX");
        // Bit 0x02 of byte 21 tells that the block is there. The pulse row at TRIGGER_INDEX needs
        // it too, so the trigger place is written even when it is the usual one.
        EXPECT_EQ(image[21] & 0x02, 0x02);
        // The place is stored low byte first: 819 is 0x0333, so byte 496 holds 33 and byte 497
        // holds 03.
        EXPECT_EQ(image[496] | image[497] << 8, c.trigger);
        const std::size_t marks = image[26] | static_cast<std::size_t>(image[27]) << 8;
        // The marks must end where the block begins. That leaves room for (496 - 28) / 2 = 234 of
        // them instead of 242.
        EXPECT_LE(28 + 2 * marks, 496u);
        DataFileContents decoded;
        ASSERT_EQ(decodeDataFile(image, decoded), DataFileProblem::None);
        EXPECT_EQ(decoded.capture.clockOrigin, c.trigger);
        EXPECT_EQ(decoded.settings.pulse, c.pulse);
        EXPECT_EQ(decoded.capture.late.count, c.late.size());
        if (c.late.size() <= 234) EXPECT_EQ(decoded, capture);
        else EXPECT_EQ(decoded.capture.late.marks.size(), 234u);
        EXPECT_EQ(encoded(decoded), image) << "a loaded file saves back as it was";
    }
    // At 4094 and without a pulse nothing of it is written.
    const std::vector<std::uint8_t> plain = encoded(fixtureContents());
    // The zeros must have been written by the encoder, because encoded() starts from an image full
    // of 0xEE.
    EXPECT_TRUE(std::all_of(plain.begin() + DATA_FILE_RESERVED_OFFSET, plain.begin() + DATA_FILE_HEADER_SIZE,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(DataFileExtensions, AnotherMarkerOrVersionIsReadAsNoExtensions) {
    DataFileContents capture = fixtureContents();
    capture.capture.noTrigger = true;
    capture.settings.triggerRising = 0x01;
    // Offsets 16 and 19 are the first and last letter of the marker, and 20 is the version.
    // Flipping one bit in any of them must lose noTrigger and the edge but still load the rest.
    for (const std::size_t at : {std::size_t{16}, std::size_t{19}, std::size_t{20}}) {
        std::vector<std::uint8_t> image = encoded(capture);
        image[at] ^= 0x40;
        DataFileContents decoded;
        ASSERT_EQ(decodeDataFile(image, decoded), DataFileProblem::None);
        EXPECT_EQ(decoded, fixtureContents()) << at;
    }
    // Edge marks outside channels 0..4, or both on one channel, do not load.
    std::vector<std::uint8_t> image = encoded(capture);
    // Only the low five bits count: 0xE1 becomes 0x01 and 0xFF becomes 0x1F. Channel 0 is then
    // marked for both edges; rising keeps it, and falling is left with 0x1E.
    image[22] = 0xE1;
    image[23] = 0xFF;
    DataFileContents decoded;
    ASSERT_EQ(decodeDataFile(image, decoded), DataFileProblem::None);
    EXPECT_EQ(decoded.settings.triggerRising, 0x01);
    EXPECT_EQ(decoded.settings.triggerFalling, 0x1E);
}

}  // namespace
}  // namespace zap

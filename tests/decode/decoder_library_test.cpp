/*
 * Draws serial and SPI waveforms into an idle capture, hands it to decodeCapture() with a setting
 * string, and checks the annotations, status and message that come back. The two helpers pick
 * annotations by class name, so tests can compare decoded text or sample positions.
 * ZAP_WITH_DECODE selects the build: with it the installed decoders do the work, without it a
 * single test checks that requests are turned down with an explanation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "decode/decoder_library.h"
#include "support/decode_fixtures.h"

namespace zap {
namespace {

using testing::idleCapture;
using testing::putSerial;
using testing::putSpi;
using testing::SERIAL_BAUD;
using testing::SERIAL_SAMPLES_PER_BIT;

#if ZAP_WITH_DECODE

// Keeps the order of the annotations, so the texts come out in time order. An annotation carries
// its wordings from long to short, as in "Start bit", "Start", "S"; front() takes the longest and
// needs at least one to be there.
std::vector<std::string> textsOfClass(const Annotations& annotations, const std::string& className) {
    std::vector<std::string> texts;
    for (const Annotation& a : annotations)
        if (a.className == className) texts.push_back(a.texts.front());
    return texts;
}

// Returns a copy, so it stays usable apart from the list. As annotations are sorted by start
// index, the first match is the earliest; no match gives nullopt, which callers test before
// reading.
std::optional<Annotation> firstOfClass(const Annotations& annotations, const std::string& className) {
    for (const Annotation& a : annotations)
        if (a.className == className) return a;
    return std::nullopt;
}

// Takes the baud rate from the fixture that draws the signal, so decoder and waveform cannot drift
// apart. Channel 3 must match the one given to putSerial().
const std::string UART_AT_FIXTURE = "uart:rx=3:baudrate=" + std::to_string(SERIAL_BAUD);

TEST(DecoderLibrary, ListsTheInstalledDecodersWithTheirChannelsAndOptions) {
    std::string problem;
    const std::vector<DecoderInfo>* installed = installedDecoders(problem);
    // A null list means failure, with the reason in problem. The assertion has to stop the test
    // here because the lookup below dereferences the pointer.
    ASSERT_NE(installed, nullptr) << problem;
    // Gives a pointer into the installed list rather than a copy, or null when no decoder has that
    // id.
    const auto find = [&](const char* id) {
        const auto it = std::find_if(installed->begin(), installed->end(), [&](const DecoderInfo& d) { return d.id == id; });
        return it == installed->end() ? nullptr : &*it;
    };
    const DecoderInfo* uart = find("uart");
    const DecoderInfo* spi = find("spi");
    const DecoderInfo* eeprom = find("eeprom24xx");
    ASSERT_TRUE(uart && spi && eeprom);
    EXPECT_TRUE(uart->takesLogic());
    // This decoder reads another decoder's output instead of samples, which is why a setting
    // stacks it, as in i2c:scl=0:sda=1>eeprom24xx.
    EXPECT_FALSE(eeprom->takesLogic());
    // Required and optional channels are listed apart. The clock is the one channel spi insists
    // on.
    EXPECT_EQ(spi->channels, std::vector<std::string>{"clk"});
    EXPECT_EQ(uart->optionalChannels, (std::vector<std::string>{"rx", "tx"}));
    const auto baud = std::find_if(uart->options.begin(), uart->options.end(),
                                   [](const DecoderOptionInfo& o) { return o.id == "baudrate"; });
    ASSERT_NE(baud, uart->options.end());
    EXPECT_EQ(baud->kind, OptionKind::Integer);
    // Asking again gives the same list without starting anything again.
    EXPECT_EQ(installedDecoders(problem), installed);
}

TEST(DecoderLibrary, DecodesASerialByteAtItsSamples) {
    Capture capture = idleCapture();
    const int start = 1000;
    putSerial(capture, "Z", 3, start);
    const DecodeResult result = decodeCapture(capture, UART_AT_FIXTURE);
    ASSERT_EQ(result.status, DecodeStatus::Decoded) << result.message;
    EXPECT_EQ(textsOfClass(result.annotations, "rx-data"), std::vector<std::string>{"5A"});
    const std::optional<Annotation> data = firstOfClass(result.annotations, "rx-data");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->decoderId, "uart");
    // The data bits run from the end of the start bit for eight bit times;
    // the decoder marks them from half a bit before its sample points.
    EXPECT_NEAR(static_cast<double>(data->startIndex), start + SERIAL_SAMPLES_PER_BIT, 2);
    // One start bit and eight data bits put the end nine bit times after the start of the frame.
    EXPECT_NEAR(static_cast<double>(data->endIndex), start + 9 * SERIAL_SAMPLES_PER_BIT, 2);
    const std::optional<Annotation> startBit = firstOfClass(result.annotations, "rx-start");
    ASSERT_TRUE(startBit.has_value());
    EXPECT_EQ(startBit->texts, (std::vector<std::string>{"Start bit", "Start", "S"}));
    // Serial data goes out lowest bit first, so 0x5A, binary 0101 1010, is read here from its
    // right end.
    EXPECT_EQ(textsOfClass(result.annotations, "rx-data-bits"),
              (std::vector<std::string>{"0", "1", "0", "1", "1", "0", "1", "0"}));
    // Rows: only those holding annotations, in the decoder's order.
    ASSERT_GE(result.annotations.rows.size(), 2u);
    EXPECT_EQ(result.annotations.rows[0], (AnnotationRow{"uart", "rx-data-bits"}));
    EXPECT_EQ(result.annotations.rows[1], (AnnotationRow{"uart", "rx-data"}));
    // The row number is an index into rows, where entry 1 is uart's rx-data.
    EXPECT_EQ(data->row, 1);
    EXPECT_TRUE(std::is_sorted(result.annotations.begin(), result.annotations.end(),
                               [](const Annotation& a, const Annotation& b) { return a.startIndex < b.startIndex; }));
}

TEST(DecoderLibrary, DecodesOnlyTheValidRangeAndCountsFromTheArray) {
    Capture capture = idleCapture();
    putSerial(capture, "A", 3, 100);   // before the valid range
    putSerial(capture, "B", 3, 3000);  // inside it
    // The narrowed range leaves the A at sample 100 outside, so 42, the code of B, must be the
    // only byte decoded.
    capture.firstIndex = 2000;
    capture.lastIndex = 5000;
    const DecodeResult result = decodeCapture(capture, UART_AT_FIXTURE);
    ASSERT_EQ(result.status, DecodeStatus::Decoded) << result.message;
    EXPECT_EQ(textsOfClass(result.annotations, "rx-data"), std::vector<std::string>{"42"});
    // Positions stay indexes into the whole capture. Counted from firstIndex, the byte would
    // appear 2000 samples earlier.
    EXPECT_NEAR(static_cast<double>(firstOfClass(result.annotations, "rx-data")->startIndex), 3000 + SERIAL_SAMPLES_PER_BIT, 2);
}

TEST(DecoderLibrary, DecodesSpiAndSeveralDecodersInOneSession) {
    Capture capture = idleCapture();
    putSpi(capture, {0x5A, 0xC3}, 500);
    putSerial(capture, "HI", 3, 2000);
    // A comma separates decoders that run side by side on the same samples. SPI uses channels 0 to
    // 2 and the serial line channel 3, so the two signals do not disturb each other.
    const DecodeResult result = decodeCapture(capture, "spi:clk=0:mosi=1:cs=2, " + UART_AT_FIXTURE);
    ASSERT_EQ(result.status, DecodeStatus::Decoded) << result.message;
    EXPECT_EQ(textsOfClass(result.annotations, "mosi-data"), (std::vector<std::string>{"5A", "C3"}));
    EXPECT_EQ(textsOfClass(result.annotations, "rx-data"), (std::vector<std::string>{"48", "49"}));
    // The setting's order gives the rows: spi's before uart's.
    ASSERT_FALSE(result.annotations.rows.empty());
    EXPECT_EQ(result.annotations.rows.front().decoderId, "spi");
    EXPECT_EQ(result.annotations.rows.back().decoderId, "uart");
}

TEST(DecoderLibrary, FailuresAndEmptyResultsSayOneLine) {
    Capture capture = idleCapture();
    putSerial(capture, "Z", 3, 1000);
    // The message is a part that the reported text must contain, not the whole of it.
    struct Case {
        std::string setting;
        DecodeStatus status;
        const char* message;
    };
    const Case cases[] = {
        // Python raises in the decoder: the library's own words.
        {"uart:rx=3:baudrate=0", DecodeStatus::Failed, "ZeroDivisionError: Protocol decoder instance uart-1: float division by zero"},
        {"uart:rx=7", DecodeStatus::Failed, "uart: channel rx=7 is not one of 0..4"},
        {"uart:rx=3:parity=sometimes", DecodeStatus::Failed, "uart: parity is one of"},
        {"nosuch:rx=3", DecodeStatus::Failed, "no decoder is called 'nosuch'"},
        {"uart:rx=1", DecodeStatus::NothingFound, "uart:rx=1: nothing decoded in this capture"},
        {"i2c:scl=0:sda=1>eeprom24xx", DecodeStatus::NothingFound, "nothing decoded"},
    };
    for (const Case& c : cases) {
        // The same capture serves every setting, so the outcome depends on the setting alone.
        // Serial data sits on channel 3; uart on the idle channel 1 therefore runs properly and
        // reports NothingFound, which is kept distinct from Failed.
        const DecodeResult result = decodeCapture(capture, c.setting);
        EXPECT_EQ(result.status, c.status) << c.setting << ": " << result.message;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << c.setting << " said: " << result.message;
        EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
        EXPECT_TRUE(result.annotations.empty()) << c.setting;
    }
    // The library is still good for the next setting.
    EXPECT_EQ(decodeCapture(capture, UART_AT_FIXTURE).status, DecodeStatus::Decoded);
}

TEST(DecoderLibrary, RefusesCapturesWithNothingToDecode) {
    Capture capture = idleCapture();
    capture.timeBase = TimeBase::ofTimerPeriod(0.0f);
    EXPECT_NE(decodeCapture(capture, UART_AT_FIXTURE).message.find("no sample period"), std::string::npos);
    // Starts from a fresh capture so that the zero period of the previous check cannot be what
    // causes this refusal.
    capture = idleCapture();
    capture.firstIndex = 10;
    // Both ends belong to the range, so a last index one below the first means no samples; equal
    // indexes would still mean one.
    capture.lastIndex = 9;
    EXPECT_NE(decodeCapture(capture, UART_AT_FIXTURE).message.find("no samples"), std::string::npos);
    EXPECT_EQ(decodeCapture(capture, "").status, DecodeStatus::Decoded);
}

#else

TEST(DecoderLibraryMissing, EveryRequestSaysTheDecodersAreNotInstalled) {
    EXPECT_FALSE(decodersBuiltIn());
    std::string problem;
    EXPECT_EQ(installedDecoders(problem), nullptr);
    EXPECT_NE(problem.find("not installed"), std::string::npos);
    Capture capture = idleCapture();
    // Real serial data is drawn in, so the refusal below comes from the absent decoders and not
    // from an idle capture.
    putSerial(capture, "Z", 3, 1000);
    const DecodeResult result = decodeCapture(capture, "uart:rx=3");
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_NE(result.message.find("not installed"), std::string::npos);
    EXPECT_EQ(decodeCapture(capture, "").status, DecodeStatus::Decoded);
}

#endif

}  // namespace
}  // namespace zap

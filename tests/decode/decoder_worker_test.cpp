#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "decode/decoder_worker.h"
#include "support/decode_fixtures.h"
#include "support/rate_capture.h"

namespace zap {
namespace {

#if ZAP_WITH_DECODE

// 300,000 samples at 1 MHz of 8N1 frames at 100 kbaud on channel 0
// ('A' to 'Z' over and over, an idle bit before each frame): long enough
// that a decode is under way when the tests interfere with it.
constexpr SampleIndex SAMPLES_PER_BIT = 10;
constexpr SampleIndex SAMPLES_PER_FRAME = 11 * SAMPLES_PER_BIT;
const char* const UART = "uart:rx=0:baudrate=100000";

Capture serialCapture() {
    return testing::rateCapture(300'000, 1, 1'000'000, std::nullopt, [](SampleIndex i) -> std::uint16_t {
        const SampleIndex bit = i % SAMPLES_PER_FRAME / SAMPLES_PER_BIT;
        const auto byte = static_cast<unsigned>('A' + i / SAMPLES_PER_FRAME % 26);
        if (bit == 1) return 0;
        if (bit >= 2 && bit <= 9) return static_cast<std::uint16_t>((byte >> (bit - 2)) & 1);
        return 1;
    });
}

class DecoderWorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        capture_ = new Capture(serialCapture());
        DecoderWorker worker;
        const DecodeResult plain = worker.decode(*capture_, UART, false, {});
        ASSERT_EQ(plain.status, DecodeStatus::Decoded) << plain.message;
        plain_ = new Annotations(plain.annotations);
    }
    static void TearDownTestSuite() {
        delete capture_;
        delete plain_;
    }
    // Whether a result is the whole decode, every annotation as without interference.
    static void expectWhole(const DecodeResult& result, const char* what) {
        EXPECT_EQ(result.status, DecodeStatus::Decoded) << what << ": " << result.message;
        EXPECT_TRUE(result.annotations == *plain_) << what;
    }
    static Capture* capture_;
    static Annotations* plain_;
};

Capture* DecoderWorkerTest::capture_ = nullptr;
Annotations* DecoderWorkerTest::plain_ = nullptr;

TEST_F(DecoderWorkerTest, TheFixtureDecodesEveryFrame) {
    std::size_t bytes = 0;
    for (const Annotation& a : *plain_) bytes += a.className == "rx-data" ? 1u : 0u;
    EXPECT_EQ(bytes, static_cast<std::size_t>(300'000 / SAMPLES_PER_FRAME));
}

TEST_F(DecoderWorkerTest, AWorkerThatDiesOrHangsMidDecodeIsReplacedAndSaysWhyWhenItHappensAgain) {
    struct Case {
        const char* what;
        int signal;
        bool everyWorker;  // else only the first
        const char* message;
    } const cases[] = {
        {"killed once: a fresh worker decodes it all", SIGKILL, false, ""},
        {"killed again in the fresh worker", SIGKILL, true, "decoder stopped: the decoder worker killed by Killed"},
        {"hung once", SIGSTOP, false, ""},
        {"hung again", SIGSTOP, true, "decoder stopped: no answer for 2 s"},
    };
    for (const Case& c : cases) {
        // Long enough that a loaded machine's slow block is no hang.
        DecoderWorker worker(std::chrono::milliseconds(2000));
        int hit = 0;
        int lastHit = -1;
        // The program is asked now and then while the worker works: each
        // worker is hit the first time, with the decode under way.
        const DecodeResult result = worker.decode(*capture_, UART, false, [&](double) {
            const int pid = worker.processId();
            if (pid > 0 && pid != lastHit && (c.everyWorker || hit == 0)) {
                kill(pid, c.signal);
                lastHit = pid;
                ++hit;
            }
            return true;
        });
        if (c.message[0] == '\0') {
            expectWhole(result, c.what);
            EXPECT_EQ(hit, 1) << c.what;
        } else {
            EXPECT_EQ(result.status, DecodeStatus::Failed) << c.what;
            EXPECT_EQ(result.message, c.message) << c.what;
            EXPECT_EQ(hit, 2) << c.what << ": one retry, not more";
        }
        // The next decode starts a worker of its own.
        expectWhole(worker.decode(*capture_, UART, false, {}), c.what);
    }
}

TEST_F(DecoderWorkerTest, StoppingEndsTheDecodeAndTheNextOneIsWhole) {
    DecoderWorker worker;
    int asked = 0;
    const DecodeResult stopped = worker.decode(*capture_, UART, false, [&](double) { return ++asked < 3; });
    EXPECT_EQ(stopped.status, DecodeStatus::Stopped);
    EXPECT_EQ(stopped.message, "decoding stopped");
    EXPECT_TRUE(stopped.annotations.empty());
    expectWhole(worker.decode(*capture_, UART, false, {}), "after a stop");
}

TEST(DecoderWorker, HundredsOfDecodesInARowStayWholeAcrossTheWorkersRestarts) {
    // Two captures in turn with a decoder set: the library's Python once
    // died after about 300 of these in one process.
    Capture first = testing::idleCapture();
    Capture second = testing::idleCapture();
    testing::putSpi(first, {0x5A, 0xC3}, 100);
    testing::putSpi(second, {0x01, 0x80, 0xFF}, 2000);
    DecoderWorker worker;
    const DecodeResult expectedFirst = worker.decode(first, "spi:clk=0:mosi=1:cs=2", false, {});
    const DecodeResult expectedSecond = worker.decode(second, "spi:clk=0:mosi=1:cs=2", false, {});
    ASSERT_EQ(expectedFirst.status, DecodeStatus::Decoded) << expectedFirst.message;
    ASSERT_EQ(expectedSecond.status, DecodeStatus::Decoded) << expectedSecond.message;
    int workers = 1;
    int pid = worker.processId();
    for (int k = 0; k < 2000; ++k) {
        const bool odd = k % 2 != 0;
        const DecodeResult result = worker.decode(odd ? second : first, "spi:clk=0:mosi=1:cs=2", false, {});
        ASSERT_EQ(result.status, DecodeStatus::Decoded) << "decode " << k << ": " << result.message;
        ASSERT_TRUE(result.annotations == (odd ? expectedSecond : expectedFirst).annotations) << "decode " << k;
        if (worker.processId() != pid) {
            ++workers;
            pid = worker.processId();
        }
    }
    EXPECT_GE(workers, 20) << "a worker is started afresh every hundred decodes";
}

#else

TEST(DecoderWorker, BuiltWithoutTheDecoderLibrary) {
    GTEST_SKIP() << "built without libsigrokdecode: no decoder worker to test";
}

#endif

}  // namespace
}  // namespace zap

/*
 * Drives the sampling handler one call at a time, with a scripted port in place of the hardware,
 * and checks the state it leaves. Each table row sets the sampler fields, runs a number of
 * invocations and compares the fields afterwards, covering idle, waiting, trigger, countdown and
 * ring wrap. A second test checks that the bytes reach the ring unchanged and in order.
 */
#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/pc.h"
#include "support/scripted_port.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

// The defaults describe an armed sampler with no trigger yet and nothing stored, so {} in the
// table means a fresh capture.
struct HandlerFields {
    std::uint8_t capturing = 1;
    std::uint8_t triggered = 0;
    std::uint16_t postTriggerCount = POST_TRIGGER_SAMPLES;
    std::uint16_t ringIndex = 0;
    std::uint8_t ringWrapped = 0;
};

struct HandlerCase {
    const char* what;
    HandlerFields before;
    std::uint8_t mask, value;
    std::vector<std::uint8_t> bytes;  // one invocation each; the last one repeats
    int invocations;
    HandlerFields after;
    // 0xFF skips the check, which looks for the byte 0x08. The mask 0 row needs that: it triggers
    // at position 0, but on a 0x00.
    std::uint8_t triggerStoredAt;  // ring position of the first matching byte, or 0xFF
};

// Defined ahead of the table, which copies these vectors during its own initialization.
const std::vector<std::uint8_t> NO_MATCH{0x00};
const std::vector<std::uint8_t> MATCH{0x08};

// The trigger sample is stored but not counted, so a capture that fires at once ends after 1 +
// 4096 = 4097 calls. In the 0xFFFF rows the first store fills 8191 and wraps to 0, so after 65,534
// stores the index is 65534 % 8192 - 1 = 8189.
const HandlerCase HANDLER_CASES[] = {
    {"idle reads but changes nothing", {0, 0, 4096, 5, 0}, 0x08, 0x08, MATCH, 3, {0, 0, 4096, 5, 0}, 0xFF},
    {"waiting without a match stores", {}, 0x08, 0x08, NO_MATCH, 3, {1, 0, 4096, 3, 0}, 0xFF},
    {"trigger on the first sample, not counted", {}, 0x08, 0x08, MATCH, 1, {1, 1, 4096, 1, 0}, 0},
    {"mask 0 and value 0 match anything", {}, 0x00, 0x00, NO_MATCH, 1, {1, 1, 4096, 1, 0}, 0xFF},
    {"trigger after two samples", {}, 0x08, 0x08, {0x00, 0x00, 0x08}, 3, {1, 1, 4096, 3, 0}, 2},
    {"countdown stops after exactly 4096 more", {}, 0x08, 0x08, MATCH, 4097, {0, 1, 0, 4097, 0}, 0},
    {"one short of the end still captures", {}, 0x08, 0x08, MATCH, 4096, {1, 1, 1, 4096, 0}, 0},
    {"after the end nothing more is stored", {}, 0x08, 0x08, MATCH, 4200, {0, 1, 0, 4097, 0}, 0},
    {"store into 8191 wraps to 0", {1, 0, 4096, 8191, 0}, 0x08, 0x08, NO_MATCH, 1, {1, 0, 4096, 0, 1}, 0xFF},
    {"0xFFFF countdown goes on at 65,534", {1, 1, 0xFFFF, 8191, 0}, 0, 0, NO_MATCH, 65534,
     {1, 1, 1, 65534 % 8192 - 1, 1}, 0xFF},
    {"0xFFFF countdown ends on the 65,535th store", {1, 1, 0xFFFF, 8191, 0}, 0, 0, NO_MATCH, 65535,
     {0, 1, 0, 65535 % 8192 - 1, 1}, 0xFF},
    {"matches while counting change nothing", {1, 1, 10, 0, 0}, 0x08, 0x08, MATCH, 5, {1, 1, 5, 5, 0}, 0xFF},
};

class SamplingHandlerTest : public testing::FreshStateTest {
protected:
    ~SamplingHandlerTest() override { useRealPorts(); }
};

TEST_F(SamplingHandlerTest, StateMachine) {
    for (const HandlerCase& c : HANDLER_CASES) {
        SCOPED_TRACE(c.what);
        resetAnalyzerStateForTests();
        AnalyzerState& s = state();
        s.portAddress = LPT1_STATUS_ADDRESS;
        samplerState().capturing = c.before.capturing;
        samplerState().triggered = c.before.triggered;
        samplerState().postTriggerCount = c.before.postTriggerCount;
        samplerState().ringIndex = c.before.ringIndex;
        samplerState().ringWrapped = c.before.ringWrapped;
        samplerState().triggerMaskByte = c.mask;
        samplerState().triggerValueByte = c.value;
        // A filler that no script contains, so that a store by an idle handler would show.
        for (auto& b : samplerState().ring) b = 0xAA;
        useScriptedPort(c.bytes);

        for (int i = 0; i < c.invocations; ++i) samplingHandler();

        // Reads go on when nothing is stored: the row with 4200 calls stores 4097 bytes but reads
        // 4200.
        EXPECT_EQ(scriptedPortReads(), static_cast<std::size_t>(c.invocations)) << "the port is read every time";
        EXPECT_EQ(samplerState().capturing.load(), c.after.capturing);
        EXPECT_EQ(samplerState().triggered.load(), c.after.triggered);
        EXPECT_EQ(samplerState().postTriggerCount.load(), c.after.postTriggerCount);
        EXPECT_EQ(samplerState().ringIndex.load(), c.after.ringIndex);
        EXPECT_EQ(samplerState().ringWrapped.load(), c.after.ringWrapped);
        if (c.triggerStoredAt != 0xFF) {
            EXPECT_EQ(samplerState().ring[c.triggerStoredAt].load(), 0x08);
        }
        if (c.before.capturing == 0) {
            for (const auto& b : samplerState().ring) ASSERT_EQ(b.load(), 0xAA);
        }
    }
}

// 0x07 has only bits outside the mask and 0x80 only the bit of the inverted channel, so masking or
// inverting before the store would change them.
TEST_F(SamplingHandlerTest, StoresRawBytesInArrivalOrder) {
    samplerState().capturing = 1;
    samplerState().triggerMaskByte = 0xF8;
    samplerState().triggerValueByte = 0x01;  // can never match: bits 0-2 are outside the mask
    const std::vector<std::uint8_t> bytes{0x07, 0xFF, 0x80, 0x3B};
    useScriptedPort(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) samplingHandler();
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(samplerState().ring[i].load(), bytes[i]);
    EXPECT_EQ(samplerState().triggered.load(), 0);
}

}  // namespace
}  // namespace zap

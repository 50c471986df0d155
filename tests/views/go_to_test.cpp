/*
 * Checks how a typed place is turned into a sample index, and how the state listing moves to it.
 * parseGoTo gets captures with and without a trigger or a rate, through tables that give each text
 * its expected index or the message of its refusal. The screen test then queues the same kind of
 * text as keys behind G and reads the centre row of the listing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/key_script.h"
#include "support/rate_capture.h"
#include "views/go_to.h"
#include "views/start_up_state.h"
#include "views/state_listing.h"

namespace zap {
namespace {

using testing::typed;
using testing::operator+;

// A million samples at 1 MHz, the trigger a quarter of the way in.
Capture megaSampleCapture(std::optional<SampleIndex> trigger = 250'000) {
    // Each sample holds the low byte of its own index, so a listing row's value tells whether the
    // right sample is shown.
    return testing::rateCapture(1'000'000, 8, 1'000'000, trigger, [](SampleIndex i) { return static_cast<std::uint16_t>(i & 0xFF); });
}

// For an accepted text problem is empty; for a refused one index is empty and problem holds the
// message.
struct GoToCase {
    const char* text;
    std::optional<SampleIndex> index;
    const char* problem;
};

void expectGoTo(const Capture& capture, const std::vector<GoToCase>& cases, const char* what) {
    for (const GoToCase& c : cases) {
        // A new string for each case, so that no message is carried over from the one before.
        std::string problem;
        const std::optional<SampleIndex> got = parseGoTo(capture, c.text, problem);
        EXPECT_EQ(got, c.index) << what << ": \"" << c.text << "\"";
        EXPECT_EQ(problem, c.problem) << what << ": \"" << c.text << "\"";
    }
}

TEST(GoTo, SamplesClocksTimesAndTheTriggerOfADeviceCapture) {
    // A plain number is a sample counted from 0; a signed number counts clocks from the trigger at
    // 250000, as does a time with or without a sign. At 1 us a sample, -1.5ms is 1500 samples
    // back, 248500, and 40ns rounds to none. -250001 would be sample -1 and is refused, as is 1s
    // at 1250000. Units ignore case.
    expectGoTo(megaSampleCapture(),
               {
                   {"12345", 12345, ""},
                   {" 77 ", 77, ""},
                   {"1e3", 1000, ""},
                   {"999999", 999999, ""},
                   {"+0", 250000, ""},
                   {"-120", 249880, ""},
                   {"+4000", 254000, ""},
                   {"T", 250000, ""},
                   {"t", 250000, ""},
                   {"250us", 250250, ""},
                   {"-1.5ms", 248500, ""},
                   {"-1.5MS", 248500, ""},
                   {"0.5s", 750000, ""},
                   {"40ns", 250000, ""},
                   {"1000000", std::nullopt, "OUTSIDE THE CAPTURE (SAMPLES 0..999999)"},
                   {"-250001", std::nullopt, "OUTSIDE THE CAPTURE (SAMPLES 0..999999)"},
                   {"1s", std::nullopt, "OUTSIDE THE CAPTURE (SAMPLES 0..999999)"},
                   {"-1e300s", std::nullopt, "OUTSIDE THE CAPTURE (SAMPLES 0..999999)"},
                   {"12.5", std::nullopt, "A SAMPLE OR CLOCK IS A WHOLE NUMBER, A TIME HAS A UNIT (ms, us)"},
                   {"5min", std::nullopt, "UNKNOWN UNIT: min (s, ms, us, ns)"},
                   {"0x10", std::nullopt, "NOT A SAMPLE, CLOCK OR TIME: 0x10"},
                   {"nan", std::nullopt, "NOT A SAMPLE, CLOCK OR TIME: nan"},
                   {"", std::nullopt, "NOT A SAMPLE, CLOCK OR TIME: "},
               },
               "1 MHz");
}

TEST(GoTo, WithoutATriggerClocksCountFromTheFirstSampleAndWithoutARateThereAreNoTimes) {
    expectGoTo(megaSampleCapture(std::nullopt),
               {{"+5", 5, ""}, {"1ms", 1000, ""}, {"T", std::nullopt, "NO TRIGGER IN THIS CAPTURE"}}, "no trigger");
    // A rate of 0 means there is no time base: sample numbers still work, while a time is refused
    // with its own message.
    const Capture noRate = testing::rateCapture(100, 1, 0, std::nullopt, [](SampleIndex) { return std::uint16_t{0}; });
    expectGoTo(noRate, {{"50", 50, ""}, {"1ms", std::nullopt, "NO TIME BASE IN THIS CAPTURE"}}, "no rate");
}

class GoToScreenTest : public testing::StartUpStateTest {};

// The trigger is sample 4094, so -4094 lands exactly on sample 0, the lowest place still accepted.
TEST_F(GoToScreenTest, TheTimerCaptureGoesToTheNearestSampleOfATime) {
    // 167.71489 us a sample: -1.5 ms is 8.94 samples before the trigger.
    expectGoTo(state().capture, {{"-1.5ms", TRIGGER_INDEX - 9, ""}, {"T", TRIGGER_INDEX, ""}, {"-4094", 0, ""}}, "timer");
}

TEST_F(GoToScreenTest, GInTheListingPutsThePlaceOnTheCentreRowAndARefusalKeepsThePage) {
    const Capture capture = megaSampleCapture();
    // The listing runs until it reads Esc, so the keys are queued beforehand with Esc last. A key
    // left over would mean that it ended early or skipped a prompt.
    auto listing = [&](const std::vector<KeyWord>& keys) {
        for (KeyWord k : keys) console.key(k);
        console.key(KEY_ESC);
        showStateListing(capture);
        EXPECT_EQ(console.keysLeft(), 0u);
    };
    listing(typed("G-1.5ms") + std::vector<KeyWord>{KEY_ENTER});
    // Sample 248500 holds 0xb4; a microsecond a sample shows in three decimals of a millisecond.
    EXPECT_EQ(textScreen().rowText(2 + LISTING_CENTRE_ROW), "  -1500     -1.500     b4   1011 0100");
    // A place outside the capture says why, and the page stays where it was.
    listing(typed("G2000000") + std::vector<KeyWord>{KEY_ENTER, 'x'});
    // Each call opens the listing anew with the trigger on the centre row, and the refusal leaves
    // it there: 250000 has the low byte 0x90.
    EXPECT_EQ(textScreen().rowText(2 + LISTING_CENTRE_ROW), "     +0     +0.000     90   1001 0000");
}

}  // namespace
}  // namespace zap

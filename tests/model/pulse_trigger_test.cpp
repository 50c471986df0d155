/*
 * Checks triggers on the width of a pulse, from typed text to a comparison in samples.
 * parsePulseTrigger reads the text, pulseTriggerText writes it out in full, and pulseInSamples
 * turns the width into whole samples for a given period, which fits then compares with a pulse's
 * length.
 */
#include "model/pulse_trigger.h"

#include <gtest/gtest.h>

namespace zap {
namespace {

TEST(PulseTrigger, TextsParseAndShowBack) {
    struct Case {
        const char* text;
        PulseTrigger pulse;
        const char* shown;
    };
    // Without a letter the level is high, and H is added when shown. A width with a unit is held
    // in nanoseconds, one without counts samples. The largest unit that gives a whole number is
    // shown, so 2.5us becomes 2500ns.
    const Case cases[] = {
        {"3:<2us", {3, false, false, 2'000, true}, "3:H<2us"},
        {"0:L>10ms", {0, true, true, 10'000'000, true}, "0:L>10ms"},
        {"1:h<5", {1, false, false, 5, false}, "1:H<5"},
        {"15:l>1s", {15, true, true, 1'000'000'000, true}, "15:L>1s"},
        {"2:<0.5ms", {2, false, false, 500'000, true}, "2:H<500us"},
        {"2:>2.5us", {2, false, true, 2'500, true}, "2:H>2500ns"},
        {"4:<41ns", {4, false, false, 41, true}, "4:H<41ns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PulseTrigger> parsed = parsePulseTrigger(c.text, 16);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.pulse);
        EXPECT_EQ(pulseTriggerText(*parsed), c.shown);
        EXPECT_EQ(parsePulseTrigger(pulseTriggerText(*parsed), 16), parsed) << "the text reads back";
    }
    // Parsed with 5 channels, numbered 0 to 4, so 5:<2us fails on its channel alone.
    for (const char* bad : {"", "3", "3:", "3:2us", "3:<", "3:<0", "3:<1.5", "3:<2 us", "3:<2xs", "3:<-2us", "x:<2us",
                            "5:<2us", "123:<2", "3:=2", "3:H", "3:<0ns", "3:<99999s"}) {
        EXPECT_FALSE(parsePulseTrigger(bad, 5)) << bad;
    }
}

// Shorter than a time: fewer whole samples than the time holds; longer:
// more. At a time that is a whole number of samples that number is the
// bound; a float period that misses it by rounding is taken as it.
TEST(PulseTrigger, TimesBecomeTheSamplesThatKeepTheComparison) {
    struct Case {
        const char* text;
        double periodNs;
        std::uint32_t width;
    };
    // 2500 ns at 1000 ns a sample is 2.5 samples: shorter means fewer than 3, longer means more
    // than 2. In the same way 3 ms at 167714.89 ns is about 17.89 samples, which gives 18 and 17.
    const Case cases[] = {
        {"0:<2us", 1000.0, 2},        {"0:>2us", 1000.0, 2},         {"0:<2500ns", 1000.0, 3},
        {"0:>2500ns", 1000.0, 2},     {"0:<3ms", 167714.89, 18},     {"0:>3ms", 167714.89, 17},
        {"0:<1us", 1e9 / 3e6, 3},     {"0:<2us", 2000.0000001, 1},   {"0:<7", 123.0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PulseSamples> samples = pulseInSamples(*parsePulseTrigger(c.text, 1), c.periodNs);
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->width, c.width);
    }
    EXPECT_FALSE(pulseInSamples(*parsePulseTrigger("0:<2us", 1), 0.0)) << "a time needs a rate";
    EXPECT_TRUE(pulseInSamples(*parsePulseTrigger("0:<2", 1), 0.0)) << "samples need none";
    // The width itself fits neither comparison: with 3, shorter takes 2 and longer takes 4.
    const PulseSamples shorter{0, false, false, 3};
    const PulseSamples longer{0, false, true, 3};
    EXPECT_TRUE(shorter.fits(2));
    EXPECT_FALSE(shorter.fits(3));
    EXPECT_FALSE(shorter.fits(0)) << "no pulse ended";
    EXPECT_TRUE(longer.fits(4));
    EXPECT_FALSE(longer.fits(3));
}

}  // namespace
}  // namespace zap

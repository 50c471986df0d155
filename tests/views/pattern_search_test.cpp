/*
 * Checks the pattern search from its parts up to its screen. patternText and sampleMatches are
 * tried alone, then findMatchingSample over a known ramp of values, with bounds and starts inside
 * and outside the capture. The screen tests queue keys, run searchSamples until it returns or the
 * keys run out, and read the result, the text rows and the cursor. The last one covers
 * findNextMatch, which takes its pattern and direction from the search made before it, so
 * searchSamples has to run first.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/rate_capture.h"
#include "views/pattern_search.h"
#include "views/start_up_state.h"

namespace zap {
namespace {

// A don't-care bit hides the pattern bit under it: in 0xFF01 with 0xFF00 the upper eight ones are
// shown as X.
TEST(PatternText, ShowsDontCareOverPattern) {
    struct Case {
        std::uint16_t pattern;
        std::uint16_t dontCare;
        const char* text;
    } const cases[] = {
        {0xFFFF, 0xFFFF, "XXXX XXXX XXXX XXXX"},
        {0x0000, 0x0000, "0000 0000 0000 0000"},
        {0x0010, 0x0000, "0000 0000 0001 0000"},
        {0xFF01, 0xFF00, "XXXX XXXX 0000 0001"},
        {0x8001, 0x0001, "1000 0000 0000 000X"},
    };
    for (const Case& c : cases) {
        std::array<char, PATTERN_TEXT_SIZE> buffer;
        // The filling makes a place that was not written, or a missing end of string, show up in
        // the comparison.
        buffer.fill('#');
        EXPECT_EQ(patternText(c.pattern, c.dontCare, buffer), buffer.data());
        EXPECT_STREQ(buffer.data(), c.text);
    }
}

// The arguments are sample, pattern and don't-care mask. With mask 0x0001 the samples 0x0010 and
// 0x0011 both match 0x0011; 0x8010 fails against 0x0010 on bit 15 alone.
TEST(SampleMatches, DontCareBitsAndAllSixteenBitsCount) {
    EXPECT_TRUE(sampleMatches(0x0013, 0xFFFF, 0xFFFF));
    EXPECT_TRUE(sampleMatches(0x0010, 0x0010, 0x0000));
    EXPECT_FALSE(sampleMatches(0x0011, 0x0010, 0x0000));
    EXPECT_TRUE(sampleMatches(0x0011, 0x0011, 0x0001));
    EXPECT_TRUE(sampleMatches(0x0010, 0x0011, 0x0001));
    EXPECT_FALSE(sampleMatches(0x8010, 0x0010, 0x0000));
}

// The search over an array with guard words on both sides that match
// anything: a search that strays outside the 8192 samples finds them.
class FindMatchingSample : public ::testing::Test {
protected:
    static constexpr std::size_t GUARD = 64;
    // The ramp stays below 0x20, so this value cannot be found among the samples themselves.
    static constexpr std::uint16_t GUARD_WORD = 0x5A5A;
    FindMatchingSample() : words(RING_SIZE + 2 * GUARD, GUARD_WORD) {
        // Each value stands twice in a row and the ramp repeats after 64 samples: 4094 / 2 = 2047
        // gives 0x1F, and 4128 / 2 = 2064 gives 0x10.
        for (int i = 0; i < RING_SIZE; ++i) sample(i) = static_cast<std::uint16_t>((i / 2) & 0x1F);
    }
    std::uint16_t& sample(int i) { return words[GUARD + static_cast<std::size_t>(i)]; }
    std::optional<SampleIndex> find(int start, int first, int last, std::uint16_t pattern, std::uint16_t dontCare,
                                    SearchDirection direction) {
        // Two bytes a sample, since the cases also look for patterns in the upper eight channels.
        SampleStore samples(2);
        samples.appendWords(std::span<const std::uint16_t>(words.data() + GUARD, RING_SIZE));
        return findMatchingSample(samples, start, first, last, pattern, dontCare, direction);
    }
    std::vector<std::uint16_t> words;
};

TEST_F(FindMatchingSample, NearestMatchInEachDirectionWithinTheBounds) {
    constexpr auto F = SearchDirection::Forward;
    constexpr auto R = SearchDirection::Reverse;
    // The start itself is tried first. A start beyond the samples is brought to the nearest end if
    // the search runs towards them: 9000 in reverse begins at 8191, while -500 in reverse finds
    // nothing. Forward heeds the last bound and reverse the first, which is why the empty window
    // 8191 to 8190 still yields 8191 in reverse.
    struct Case {
        int start, first, last;
        std::uint16_t pattern, dontCare;
        SearchDirection direction;
        std::optional<std::int16_t> found;
    } const cases[] = {
        {4094, 1, 8191, 0xFFFF, 0xFFFF, F, 4094},          // all X: the start itself
        {4094, 1, 8191, 0xFFFF, 0xFFFF, R, 4094},
        {4094, 1, 8191, 0x0010, 0x0000, F, 4128},          // next 0x10 after the 0x1f at 4094
        {4094, 1, 8191, 0x0010, 0x0000, R, 4065},          // the 0x10 pair before: 4064, 4065
        {4128, 1, 8191, 0x0010, 0x0000, F, 4128},          // the start matches: found again
        {4094, 1, 8191, 0x0020, 0x0000, F, std::nullopt},  // bit 5 never set in the pattern
        {4094, 1, 8191, 0x8000, 0x7FFF, R, std::nullopt},
        {8150, 1, 8159, 0x0010, 0x0000, F, std::nullopt},  // the next 0x10 is at 8160
        {8150, 1, 8160, 0x0010, 0x0000, F, 8160},
        {100, 70, 8191, 0x0000, 0x0000, R, std::nullopt},  // the 0s at 64, 65 lie below firstIndex
        {100, 65, 8191, 0x0000, 0x0000, R, 65},
        {8100, 1, 32767, 0x5A5A, 0x0000, F, std::nullopt},  // bounds past the array
        {100, -32768, 8191, 0x5A5A, 0x0000, R, std::nullopt},
        {9000, 1, 32767, 0xFFFF, 0xFFFF, R, 8191},
        {-500, -32768, 8191, 0xFFFF, 0xFFFF, F, 0},
        {-500, -32768, 8191, 0xFFFF, 0xFFFF, R, std::nullopt},
        {8191, 8191, 8190, 0xFFFF, 0xFFFF, F, std::nullopt},  // an empty capture window
        {8191, 8191, 8190, 0xFFFF, 0xFFFF, R, 8191},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(c.start, c.first, c.last, c.pattern, c.dontCare, c.direction), c.found)
            << "start " << c.start << " first " << c.first << " last " << c.last << " pattern " << std::hex
            << c.pattern;
    }
}

class PatternSearchTest : public testing::StartUpStateTest {
protected:
    // Runs the screen with these keys; its result, or -1 when it wanted more keys.
    SampleIndex run(std::int16_t start, std::initializer_list<KeyWord> keys) {
        // These keys go behind the ones a test has already queued, so a test may fill the console
        // itself and pass an empty list.
        console.keys(keys);
        // The console throws ConsoleClosed when a key is wanted and none is left. That ends a
        // screen that would otherwise wait, with its text and cursor still there to be read; -1 is
        // no sample index and cannot be taken for a result.
        try {
            return searchSamples(state().capture, start);
        } catch (const ConsoleClosed&) {
            return -1;
        }
    }
    std::string row(int r) { return textScreen().rowText(r); }
    int column() { return textScreen().cursorColumn(); }
};

TEST_F(PatternSearchTest, OpeningScreen) {
    EXPECT_EQ(run(4094, {}), -1);
    EXPECT_EQ(row(2), "                        ZAP LOGIC ANALYZER DATA SEARCH");
    EXPECT_EQ(row(4), std::string(29, ' ') + "FEDC BA98 7654 3210");
    EXPECT_EQ(row(5), std::string(29, ' ') + "XXXX XXXX XXXX XXXX");
    EXPECT_EQ(column(), 30);
    EXPECT_EQ(textScreen().cursorRow(), 5);
}

TEST_F(PatternSearchTest, EditorCursorSkipsTheGapsAndStopsAtBothEnds) {
    const KeyWord ZERO = keyWordForChar('0');
    // Digit n, counted from 0, stands in column 30 + n + n / 4, with a gap after every fourth.
    // Four digits put the cursor on 35, and a step left goes to 33, over the gap at 34. The last
    // digit is at 48: the cursor stays there, and a 17th key overwrites it.
    struct Case {
        std::vector<KeyWord> keys;
        int column;
        const char* pattern;
    } const cases[] = {
        {{ZERO}, 31, "0XXX XXXX XXXX XXXX"},
        {{ZERO, ZERO, ZERO, ZERO}, 35, "0000 XXXX XXXX XXXX"},
        {{ZERO, ZERO, ZERO, ZERO, KEY_LEFT}, 33, "0000 XXXX XXXX XXXX"},
        {{KEY_LEFT}, 30, "XXXX XXXX XXXX XXXX"},
        {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, 35, "XXXX XXXX XXXX XXXX"},
        {std::vector<KeyWord>(20, KEY_RIGHT), 48, "XXXX XXXX XXXX XXXX"},
        {std::vector<KeyWord>(17, keyWordForChar('1')), 48, "1111 1111 1111 1111"},
        {{keyWordForChar('x'), keyWordForChar('0'), KEY_LEFT, keyWordForChar('1')}, 32, "X1XX XXXX XXXX XXXX"},
        {{KEY_UP, KEY_F1, keyWordForChar('7'), KEY_DOWN}, 30, "XXXX XXXX XXXX XXXX"},
        // The keypad arrows with Num Lock on move by their scan code.
        {{0x4D36, 0x4D36, 0x4B34}, 31, "XXXX XXXX XXXX XXXX"},
    };
    for (const Case& c : cases) {
        // The text screen is shared by the cases, so what the last one left is wiped first.
        textScreen().clear();
        for (KeyWord k : c.keys) console.key(k);
        EXPECT_EQ(run(4094, {}), -1);
        EXPECT_EQ(column(), c.column) << c.pattern;
        // Column 30 of the screen is position 29 of the string.
        EXPECT_EQ(row(5).substr(29), c.pattern);
    }
}

TEST_F(PatternSearchTest, SearchesTheTypedPatternInTheChosenDirection) {
    const KeyWord F = keyWordForChar('F');
    const KeyWord R = keyWordForChar('r');
    // Digits are typed from bit 15 down and those not typed stay X. So "1" asks for bit 15 and
    // "xxxxxxxxxx1" for bit 5, neither of which is set in the capture; the result is then the
    // start, unchanged.
    struct Case {
        std::int16_t start;
        std::string pattern;
        KeyWord direction;
        int result;
        bool notFound;
    } const cases[] = {
        {4094, "", F, 4094, false},
        {4094, "", R, 4094, false},
        {4094, "0000000000010000", F, 4128, false},
        {4094, "0000000000010000", R, 4065, false},
        {4094, "xxxxxxxxxxx10000", F, 4128, false},
        {4095, "xxxxxxxxxxx11110", R, 4093, false},
        {4094, "1", F, 4094, true},
        {4094, "xxxxxxxxxx1", R, 4094, true},
    };
    for (const Case& c : cases) {
        console.type(c.pattern).key(KEY_ENTER).key(c.direction);
        // Only the message waits for one more key. With the check that no keys are left, this
        // shows that a successful search asks for none.
        if (c.notFound) console.key(keyWordForChar(' '));
        EXPECT_EQ(run(c.start, {}), c.result) << c.pattern;
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(row(8), std::string(19, ' ') + "Search Forward or Reverse (F/R)?");
        EXPECT_EQ(row(9), c.notFound ? "NOT FOUND - press any key" : "") << c.pattern;
    }
}

TEST_F(PatternSearchTest, ForwardStopsAtLastIndexReverseAtFirstIndex) {
    // Matches exist just outside the range: forward from 4094 the next 0x10 is at 4128, past 4120,
    // and in reverse from 90 it is at 33, before 70. Both searches must report that nothing was
    // found.
    setRange(70, 4120);
    struct Case {
        KeyWord direction;
        std::int16_t start;
    } const cases[] = {{keyWordForChar('f'), 4094}, {keyWordForChar('R'), 90}};
    for (const Case& c : cases) {
        console.type("0000000000010000\r").key(c.direction).key(KEY_ESC);
        EXPECT_EQ(run(c.start, {}), c.start);
        EXPECT_EQ(row(9), "NOT FOUND - press any key");
    }
}

TEST_F(PatternSearchTest, PromptIgnoresOtherKeysAndEchoesNothing) {
    // Insert (scan code 0x52) and Ctrl+F9 (0x66) must not pass for R and F.
    console.key(KEY_ENTER).keys({0x5200, 0x6600, keyWordForChar('q'), KEY_ENTER, KEY_ESC, keyWordForChar('r')});
    // With a pattern of X alone the start matches at once, so the final r returns 4000. Enter and
    // Esc do not end the prompt either.
    EXPECT_EQ(run(4000, {}), 4000);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(row(8), std::string(19, ' ') + "Search Forward or Reverse (F/R)?");
    // The prompt is 32 characters long from column 20, so a cursor at 52 shows that none of the
    // ignored keys was echoed.
    EXPECT_EQ(textScreen().cursorColumn(), 20 + 32);
    for (int r = 9; r <= 25; ++r) EXPECT_EQ(row(r), "");
}

TEST_F(PatternSearchTest, NotFoundWaitsForOneWholeKey) {
    // Insert answers the message as 0 and then its scan code 0x52; that code
    // must not be left for the next prompt to take as R.
    console.type("1\rf").key(0x5200);
    EXPECT_EQ(run(4094, {}), 4094);
    // No key is given for the direction beyond f: had a part of the Insert key stayed behind, it
    // would come before this pattern and upset the search.
    console.type("0000000000010000\rf");
    EXPECT_EQ(run(4094, {}), 4128);
    EXPECT_EQ(console.keysLeft(), 0u);
}

TEST_F(PatternSearchTest, NGoesToTheNextRunOfMatchesWithoutWalkingTheOneItStandsIn) {
    // Channel 0 high over [10, 20), at 30 alone and over [500000, 900000) of a million samples.
    state().capture = testing::rateCapture(1'000'000, 8, 1'000'000, std::nullopt, [](SampleIndex i) {
        const bool high = (i >= 10 && i < 20) || i == 30 || (i >= 500'000 && i < 900'000);
        // The other channels change every 16 samples, for instance at 16 inside the first run.
        // With only channel 0 in the pattern such a change must not split a run in two.
        return static_cast<std::uint16_t>((high ? 1 : 0) | ((i >> 3) & 0xFE));
    });
    const auto typedPattern = [](const char* bits, char direction) {
        std::vector<KeyWord> keys;
        for (const char* c = bits; *c != '\0'; ++c) keys.push_back(keyWordForChar(static_cast<unsigned char>(*c)));
        keys.push_back(KEY_ENTER);
        keys.push_back(keyWordForChar(static_cast<unsigned char>(direction)));
        return keys;
    };
    // Forward goes to the first sample of the next run and reverse to the last sample of the one
    // before. From 12 or 19, both inside [10, 20), the next is 30; from 600000 in reverse it is
    // 30, and from 30 it is 19.
    struct Case {
        char direction;
        SampleIndex current;
        std::optional<SampleIndex> next;
    } const cases[] = {
        {'f', 0, 10},        {'f', 12, 30},     {'f', 19, 30},      {'f', 30, 500'000}, {'f', 600'000, std::nullopt},
        {'r', 999'999, 899'999}, {'r', 600'000, 30}, {'r', 30, 19}, {'r', 15, std::nullopt},
    };
    for (const Case& c : cases) {
        // The last search is remembered outside the capture, so it is dropped before each case
        // sets its own.
        forgetLastSearchForTests();
        for (KeyWord k : typedPattern("XXXXXXXXXXXXXXX1", c.direction)) console.key(k);
        // Makes the pattern and direction known to findNextMatch. Each start has a match ahead, at
        // 10 or at 899999, so no message appears that would need another key.
        searchSamples(state().capture, c.direction == 'f' ? 0 : 999'999);
        EXPECT_EQ(findNextMatch(state().capture, c.current), c.next) << c.direction << " from " << c.current;
    }
    // A pattern of X alone matches one run, the whole capture: nothing after it.
    forgetLastSearchForTests();
    for (KeyWord k : typedPattern("XXXXXXXXXXXXXXXX", 'f')) console.key(k);
    searchSamples(state().capture, 0);
    EXPECT_EQ(findNextMatch(state().capture, 0), std::nullopt);
    // Leaves no remembered pattern behind for tests that run later in the same process.
    forgetLastSearchForTests();
}

}  // namespace
}  // namespace zap

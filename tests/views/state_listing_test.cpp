#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "views/pattern_search.h"
#include "views/start_up_state.h"
#include "views/state_listing.h"
#include "support/rate_capture.h"

namespace zap {
namespace {

using testing::listedIndex;

class StateListingTest : public testing::StartUpStateTest {
protected:
    // Opens the listing, presses the keys, and leaves it with Esc when
    // withEsc is set; otherwise the listing stops when the keys run out.
    void run(const std::vector<KeyWord>& keys, bool withEsc = true) {
        for (KeyWord k : keys) console.key(k);
        if (withEsc) console.key(KEY_ESC);
        try {
            showStateListing(state().capture);
        } catch (const ConsoleClosed&) {
            EXPECT_FALSE(withEsc) << "the listing wanted more keys";
        }
        EXPECT_EQ(console.keysLeft(), 0u);
    }
    std::string row(int r) { return textScreen().rowText(r); }
    int topIndex() { return listedIndex(row(2)); }
    // Every row lists the sample after the one above it, all inside the array.
    void expectWholePageInSamples() {
        EXPECT_EQ(row(1), "CLOCK      TIME      DATA");
        const int top = topIndex();
        EXPECT_GE(top, 0);
        EXPECT_LE(top + LISTING_ROWS - 1, RING_SIZE - 1);
        for (int r = 2; r <= 25; ++r) EXPECT_EQ(listedIndex(row(r)), top + r - 2) << "row " << r;
    }
};

TEST_F(StateListingTest, NoTriggerAndLateSamplesAreMarkedRightOfTheRowsThatStayAsTheyAre) {
    state().capture.noTrigger = true;
    state().capture.late.add(4082);
    state().capture.late.add(4094);
    run({});
    EXPECT_EQ(row(1), "CLOCK      TIME      DATA" + std::string(44, ' ') + "NO TRIGGER");
    EXPECT_EQ(row(2), "  -12     -2.013     0019   0000 0000 0001 1001  *");
    EXPECT_EQ(row(3), "  -11     -1.845     0019   0000 0000 0001 1001");
    EXPECT_EQ(row(14), "   +0     +0.000     001f   0000 0000 0001 1111  *");
    EXPECT_EQ(textScreen().cursorRow(), 25);
    // With a mark, right of its column.
    run({keyWordForChar('m')});
    EXPECT_EQ(row(1), "CLOCK      TIME      DATA                           FROM MARK" + std::string(8, ' ') + "NO TRIGGER");
    EXPECT_EQ(row(2), "  -12     -2.013     0019   0000 0000 0001 1001        -2.013  *");
    EXPECT_EQ(row(3), "  -11     -1.845     0019   0000 0000 0001 1001        -1.845");
}

TEST_F(StateListingTest, StartUpPageCentresTheTriggerSample) {
    run({});
    EXPECT_EQ(row(1), "CLOCK      TIME      DATA");
    EXPECT_EQ(row(2), "  -12     -2.013     0019   0000 0000 0001 1001");
    EXPECT_EQ(row(14), "   +0     +0.000     001f   0000 0000 0001 1111");
    EXPECT_EQ(row(25), "  +11     +1.845     0004   0000 0000 0000 0100");
    expectWholePageInSamples();
    EXPECT_EQ(topIndex(), 4082);
    // The rows fill the screen exactly: nothing scrolled, the cursor ends row 25.
    EXPECT_EQ(textScreen().cursorRow(), 25);
    EXPECT_EQ(textScreen().cursorColumn(), 48);
}

TEST_F(StateListingTest, PagingKeysMoveThePageWithinTheWindow) {
    const KeyWord KEYPAD_9 = 0x4939;  // keypad 9 with Num Lock: PgUp by its scan code
    const KeyWord KEYPAD_3 = 0x5133;
    struct Case {
        const char* what;
        int first, last;
        std::vector<KeyWord> keys;
        int top;
    } const cases[] = {
        {"opening after a capture with a late first index", 4090, 8190, {}, 4090},
        {"PgUp stops at firstIndex", 4070, 8190, {KEY_PGUP}, 4070},
        {"PgUp at firstIndex stays", 4070, 8190, {KEY_PGUP, KEY_PGUP}, 4070},
        {"PgUp steps 20", 1, 8191, {KEY_PGUP}, 4062},
        {"PgDn steps 20", 1, 8191, {KEY_PGDN, KEY_PGDN}, 4122},
        {"PgDn stops at lastIndex - 24", 1, 8190, std::vector<KeyWord>(210, KEY_PGDN), 8166},
        {"End after a capture", 1, 8190, {KEY_END}, 8166},
        {"End then PgDn stays", 1, 8190, {KEY_END, KEY_PGDN}, 8166},
        {"Home", 1, 8191, {KEY_HOME}, 1},
        {"Home then PgUp stays", 300, 8191, {KEY_HOME, KEY_PGUP}, 300},
        {"keypad 5 comes back around the trigger", 1, 8191, {KEY_END, KEY_KEYPAD5}, 4082},
        {"keypad 5 with a late first index", 4090, 8190, {KEY_HOME, KEY_PGDN, 0x4C35}, 4090},
        {"keypad digits with Num Lock page", 1, 8191, {KEYPAD_3, KEYPAD_3, KEYPAD_9}, 4102},
        {"Up, Down, Left, Right change nothing", 1, 8191, {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_F1}, 4082},
        // Home applies no upper bound and End no lower one.
        {"Home past the end", 8180, 8190, {KEY_HOME}, 8168},
        {"End before the start", 4000, 4010, {KEY_END}, 3986},
    };
    for (const Case& c : cases) {
        setRange(c.first, c.last);
        run(c.keys);
        EXPECT_EQ(topIndex(), c.top) << c.what;
    }
}

TEST_F(StateListingTest, EndListsTheLastSamplesButNotLastIndex) {
    setRange(1, 8190);
    run({KEY_END});
    EXPECT_EQ(row(2).substr(0, 5), "+4072");
    EXPECT_EQ(listedIndex(row(2)), 8166);
    EXPECT_EQ(listedIndex(row(25)), 8189);
}

TEST_F(StateListingTest, KeysOutsideTheTableDoNotRedraw) {
    // Each run opens the listing, which draws one page; what the keys add
    // on top of that shows as a larger change count.
    const unsigned long start = textScreen().revision();
    run({}, false);
    const unsigned long opened = textScreen().revision();
    run({KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_F5, keyWordForChar('q')}, false);
    const unsigned long ignored = textScreen().revision();
    run({KEY_PGUP}, false);
    const unsigned long paged = textScreen().revision();
    EXPECT_EQ(ignored - opened, opened - start);
    EXPECT_EQ(paged - ignored, 2 * (opened - start));
}

TEST_F(StateListingTest, SearchResultLandsOnTheThirteenthRowWithinTheBounds) {
    // Exact 0x10 samples sit at 64k + 32 and 64k + 33.
    struct Case {
        const char* what;
        int first, last;
        std::vector<KeyWord> before;
        const char* pattern;
        char direction;
        int top;
    } const cases[] = {
        {"forward match on the 13th row", 1, 8191, {}, "0000000000010000", 'F', 4128 - 12},
        {"reverse match on the 13th row", 1, 8191, {}, "0000000000010000", 'r', 4065 - 12},
        {"all X finds the 13th-row sample itself", 1, 8191, {}, "", 'f', 4082},
        {"result near firstIndex", 30, 8191, {KEY_HOME}, "0000000000010000", 'r', 30},
        {"result near lastIndex", 1, 8190, {KEY_END}, "0000000000011111", 'f', 8166},
        {"result between the two bounds", 1, 8190, {KEY_END, KEY_PGUP}, "0000000000010000", 'f', 8160 - 12},
    };
    for (const Case& c : cases) {
        setRange(c.first, c.last);
        std::vector<KeyWord> keys = c.before;
        keys.push_back(keyWordForChar('s'));
        for (const char* p = c.pattern; *p != '\0'; ++p) keys.push_back(keyWordForChar(static_cast<unsigned char>(*p)));
        keys.push_back(KEY_ENTER);
        keys.push_back(keyWordForChar(static_cast<unsigned char>(c.direction)));
        run(keys);
        EXPECT_EQ(topIndex(), c.top) << c.what;
        expectWholePageInSamples();
    }
}

TEST_F(StateListingTest, SearchWithoutMatchRedrawsTheSamePage) {
    run({KEY_PGDN, keyWordForChar('S'), keyWordForChar('1'), KEY_ENTER, keyWordForChar('F'), keyWordForChar(' ')});
    EXPECT_EQ(topIndex(), 4102);
    EXPECT_EQ(row(1), "CLOCK      TIME      DATA");
}

// A capture a key ended early leaves a narrow or empty window, and a data
// file can bring anything: every page still lies inside the array.
TEST_F(StateListingTest, NarrowEmptyAndWildRangesStayInsideTheArray) {
    struct Range {
        int first, last;
    } const ranges[] = {
        {4090, 8190}, {8180, 8190}, {8191, 8190}, {8191, 8191}, {0, 0},        {-32768, 32767},
        {32767, -32768}, {-100, -50}, {9000, 9100}, {5000, 4000}, {4094, 4100}, {0, 8191},
    };
    const std::vector<KeyWord> keySets[] = {
        {},
        {KEY_HOME},
        {KEY_END},
        {KEY_PGUP},
        {KEY_PGDN},
        {KEY_KEYPAD5},
        {KEY_END, KEY_PGUP, KEY_PGUP},
        {KEY_HOME, KEY_PGDN, KEY_PGDN},
        // A search that finds nothing takes the Up as its "any key"; a
        // search that finds something leaves it to the listing, which ignores it.
        {keyWordForChar('s'), KEY_ENTER, keyWordForChar('f'), KEY_UP},
        {keyWordForChar('s'), KEY_ENTER, keyWordForChar('r'), KEY_UP},
        {keyWordForChar('s'), keyWordForChar('1'), KEY_ENTER, keyWordForChar('f'), KEY_UP},
    };
    for (const Range& r : ranges) {
        for (const auto& keys : keySets) {
            setRange(r.first, r.last);
            run(keys);
            SCOPED_TRACE(::testing::Message() << "first " << r.first << " last " << r.last);
            expectWholePageInSamples();
        }
    }
}

TEST_F(StateListingTest, AMarkAddsEachRowsTimeFromTheMarkedSample) {
    run({keyWordForChar('m')});
    EXPECT_EQ(row(1), "CLOCK      TIME      DATA                           FROM MARK");
    EXPECT_EQ(row(2), "  -12     -2.013     0019   0000 0000 0001 1001        -2.013");
    EXPECT_EQ(row(14), "   +0     +0.000     001f   0000 0000 0001 1111        +0.000");
    EXPECT_EQ(row(25), "  +11     +1.845     0004   0000 0000 0000 0100        +1.845");
    // The mark stays on its sample while the page moves, and M moves it.
    run({keyWordForChar('M'), KEY_PGDN});
    EXPECT_EQ(row(2), "   +8     +1.342     0003   0000 0000 0000 0011        +1.342");
    run({KEY_PGDN, keyWordForChar('M'), KEY_PGUP});
    EXPECT_EQ(row(14), "   +0     +0.000     001f   0000 0000 0001 1111        -3.354");
}

TEST_F(StateListingTest, WithoutAMarkThePageIsAsBefore) {
    run({});
    std::vector<std::string> plain;
    for (int r = 1; r <= 25; ++r) plain.push_back(row(r));
    for (const KeyWord remove : {KEY_BACKSPACE, KEY_DELETE, KeyWord{0x532E}}) {
        run({keyWordForChar('M'), remove});
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), plain[static_cast<std::size_t>(r - 1)]) << r;
    }
}

TEST_F(StateListingTest, NRepeatsTheLastSearchFromPastTheThirteenthRow) {
    forgetLastSearchForTests();
    std::vector<KeyWord> search = {keyWordForChar('s')};
    for (char c : std::string("0000000000010000")) search.push_back(keyWordForChar(static_cast<unsigned char>(c)));
    search.push_back(KEY_ENTER);
    search.push_back(keyWordForChar('f'));
    // N before any search does nothing.
    run({keyWordForChar('n')});
    EXPECT_EQ(topIndex(), 4082);
    // Exact 0x10 samples sit at 64k + 32 and 64k + 33: N goes from one
    // such pair to the next, not to the second sample of the pair.
    std::vector<KeyWord> keys = search;
    keys.push_back(keyWordForChar('n'));
    run(keys);
    EXPECT_EQ(topIndex(), 4192 - 12);
    keys.push_back(keyWordForChar('N'));
    run(keys);
    EXPECT_EQ(topIndex(), 4256 - 12);
    // Near the end the match 4128 is not on the 13th row; N past it says
    // NOT FOUND, takes a key and shows the same page.
    setRange(1, 4140);
    run({keyWordForChar('n')});
    EXPECT_EQ(topIndex(), 4140 - 24);
    run({keyWordForChar('n'), keyWordForChar('n')}, false);
    EXPECT_EQ(textScreen().rowText(2), "NOT FOUND - press any key");
    run({keyWordForChar('n'), keyWordForChar('n'), keyWordForChar(' ')});
    EXPECT_EQ(topIndex(), 4140 - 24);
    forgetLastSearchForTests();
}

TEST(ListingPages, EveryMoveKeepsThePageInsideTheArray) {
    const int values[] = {-32768, -24, -1, 0, 1, 23, 24, 4082, 8167, 8168, 8169, 8190, 8191, 8192, 32767};
    const ViewMove moves[] = {ViewMove::Home, ViewMove::PageUp,   ViewMove::Centre,
                              ViewMove::End,  ViewMove::PageDown, ViewMove::CursorLeft};
    for (int top : values)
        for (int first : values)
            for (int last : values) {
                for (ViewMove move : moves) {
                    const SampleIndex t = LISTING_PAGING.afterMove(move, top, first, last);
                    EXPECT_TRUE(t >= 0 && t <= RING_SIZE - LISTING_ROWS) << top << " " << first << " " << last;
                }
                const SampleIndex found = LISTING_PAGING.forResult(top, first, last);
                EXPECT_TRUE(found >= 0 && found <= RING_SIZE - LISTING_ROWS) << top << " " << first << " " << last;
            }
}

TEST_F(StateListingTest, ADeepSixteenChannelCapturePagesToItsEndsInColumnsAsWideAsItNeeds) {
    // Three million samples at 24 MHz, a 16-bit count, the trigger at sample 1,000,000.
    state().capture = testing::rateCapture(3'000'000, 16, 24'000'000, 1'000'000,
                                           [](SampleIndex i) { return static_cast<std::uint16_t>(i & 0xFFFF); });
    run({});
    EXPECT_EQ(row(1), "CLOCK      TIME ms     DATA");
    EXPECT_EQ(row(2 + LISTING_CENTRE_ROW), "      +0   +0.00000     4240   0100 0010 0100 0000");
    EXPECT_EQ(row(3 + LISTING_CENTRE_ROW), "      +1   +0.00004     4241   0100 0010 0100 0001");
    run({KEY_END});
    EXPECT_EQ(row(25), "+1999999  +83.33329     c6bf   1100 0110 1011 1111");
    run({KEY_HOME});
    EXPECT_EQ(row(2), "-1000000  -41.66667     0000   0000 0000 0000 0000");
}

TEST_F(StateListingTest, AOneChannelCaptureWithoutATriggerCountsClocksFromItsFirstSample) {
    state().capture = testing::rateCapture(100, 1, 1000, std::nullopt, [](SampleIndex i) { return static_cast<std::uint16_t>(i % 3 == 0); });
    run({});
    EXPECT_EQ(row(1), "CLOCK   TIME ms     DATA" + std::string(45, ' ') + "NO TRIGGER");
    EXPECT_EQ(row(2), "   +0     +0.000     1   1");
    EXPECT_EQ(row(3), "   +1     +1.000     0   0");
    run({KEY_END});
    EXPECT_EQ(row(25), "  +99    +99.000     1   1");
}

}  // namespace
}  // namespace zap

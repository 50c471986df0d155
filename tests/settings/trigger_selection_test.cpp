#include <gtest/gtest.h>

#include "model/analyzer_state.h"
#include "platform/console/console.h"
#include "settings/trigger_selection.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

class TriggerSelectionTest : public testing::FreshStateTest {
protected:
    TriggerSelectionTest() {
        state().settings.triggerPattern = 0x00FF;
        state().settings.triggerDontCare = 0x00FF;
    }
    // Runs the screen on these keys; the column where the cursor waited for
    // the Enter that ends it.
    int run(std::initializer_list<KeyWord> keys) {
        console.keys(keys).key(KEY_ENTER);
        editTrigger(state().settings);
        return textScreen().cursorColumn();
    }
    std::string shown() { return textScreen().rowText(5).substr(33); }
};

TEST_F(TriggerSelectionTest, OpensWithHeadingAndCurrentTrigger) {
    EXPECT_EQ(run({}), 34);
    EXPECT_EQ(textScreen().rowText(2), "                    ZAP LOGIC ANALYZER TRIGGER SELECTION");
    EXPECT_EQ(textScreen().rowText(4), std::string(33, ' ') + "7654 3210");
    EXPECT_EQ(shown(), "XXXX XXXX");
    EXPECT_EQ(state().settings.triggerPattern, 0x00FF);
    EXPECT_EQ(state().settings.triggerDontCare, 0x00FF);
}

TEST_F(TriggerSelectionTest, EachPositionEditsItsBitAndSkipsTheGap) {
    struct Case {
        int digitsBefore;
        int column;
        std::uint16_t mask;
    };
    const Case cases[] = {{0, 34, 0x80}, {1, 35, 0x40}, {2, 36, 0x20}, {3, 37, 0x10},
                          {4, 39, 0x08}, {5, 40, 0x04}, {6, 41, 0x02}, {7, 42, 0x01}};
    for (const Case& c : cases) {
        resetAnalyzerStateForTests();
        state().settings.triggerPattern = 0x00FF;
        state().settings.triggerDontCare = 0x00FF;
        for (int i = 0; i < c.digitsBefore; ++i) console.key(KEY_RIGHT);
        EXPECT_EQ(run({}), c.column) << c.digitsBefore;
        for (int i = 0; i < c.digitsBefore; ++i) console.key(KEY_RIGHT);
        run({keyWordForChar('0')});
        EXPECT_EQ(state().settings.triggerPattern, 0x00FF & ~c.mask) << c.digitsBefore;
        EXPECT_EQ(state().settings.triggerDontCare, 0x00FF & ~c.mask) << c.digitsBefore;
    }
}

TEST_F(TriggerSelectionTest, TypingOneOnTheDefaults) {
    EXPECT_EQ(run({keyWordForChar('1')}), 35);
    EXPECT_EQ(shown(), "1XXX XXXX");
    EXPECT_EQ(state().settings.triggerPattern, 0x00FF);
    EXPECT_EQ(state().settings.triggerDontCare, 0x007F);
}

TEST_F(TriggerSelectionTest, NineDigitsOverwriteBitZero) {
    std::string typed = "10X01100" "1";
    for (char c : typed) console.key(keyWordForChar(static_cast<unsigned char>(c)));
    EXPECT_EQ(run({}), 42);
    EXPECT_EQ(shown(), "10X0 1101");
    EXPECT_EQ(state().settings.triggerPattern, 0b10101101);
    EXPECT_EQ(state().settings.triggerDontCare, 0b00100000);
}

TEST_F(TriggerSelectionTest, ArrowsStopAtTheEndsAndJumpTheGap) {
    EXPECT_EQ(run({KEY_LEFT}), 34);
    EXPECT_EQ(run({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}), 39);
    EXPECT_EQ(run({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT}), 37);
    EXPECT_EQ(run({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}), 42);
    // Keypad 4 and 6 with Num Lock on carry the arrows' scan codes.
    EXPECT_EQ(run({0x4D36, 0x4D36, 0x4B34}), 35);
}

TEST_F(TriggerSelectionTest, LowerCaseXStoresAnXOverAZero) {
    state().settings.triggerPattern = 0x0000;
    state().settings.triggerDontCare = 0x0000;
    run({keyWordForChar('x')});
    EXPECT_EQ(textScreen().at(34, 5), 'X');
    EXPECT_EQ(state().settings.triggerPattern, 0x0080);
    EXPECT_EQ(state().settings.triggerDontCare, 0x0080);
}

TEST_F(TriggerSelectionTest, OtherKeysAndHighBytesAreLeftAlone) {
    state().settings.triggerPattern = 0xA5FF;
    state().settings.triggerDontCare = 0x5AFF;
    run({KEY_ESC, KEY_F1, KEY_UP, keyWordForChar('2'), keyWordForChar('0'), 0x5230 /* keypad 0 */});
    EXPECT_EQ(state().settings.triggerPattern, 0xA53F);
    EXPECT_EQ(state().settings.triggerDontCare, 0x5A3F);
}

}  // namespace
}  // namespace zap

/*
 * Types into the trigger screen and checks the cursor, the text shown and the two masks behind it.
 * A place holds 0, 1 or X: an X sets the bit in both triggerPattern and triggerDontCare, a 1 only
 * in the pattern, and a 0 in neither. Keys wait in the console's queue and the final Enter ends
 * the screen, so a test may queue some itself before calling run. The second fixture adds the
 * pulse and pretrigger prompts, with the share held outside the settings and passed by pointer.
 */
#include <gtest/gtest.h>

#include "model/analyzer_state.h"
#include "model/input_choice.h"
#include "platform/console/console.h"
#include "settings/trigger_selection.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

class TriggerSelectionTest : public testing::FreshStateTest {
protected:
    // With the low byte set in both masks, all eight places start as X. The high byte has no place
    // on this screen.
    TriggerSelectionTest() {
        state().settings.triggerPattern = 0x00FF;
        state().settings.triggerDontCare = 0x00FF;
    }
    // Runs the screen on these keys; the column where the cursor waited for
    // the Enter that ends it.
    int run(std::initializer_list<KeyWord> keys) {
        // These keys go behind those already queued, so a test can put a loop of key presses in
        // front of them.
        console.keys(keys).key(KEY_ENTER);
        editTrigger(state().settings);
        return textScreen().cursorColumn();
    }
    // Columns count from 1 and string positions from 0, so position 33 is column 34, the place of
    // bit 7.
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
    // Column 38 is the gap between the two groups of four, so the fourth step goes from 37 to 39.
    const Case cases[] = {{0, 34, 0x80}, {1, 35, 0x40}, {2, 36, 0x20}, {3, 37, 0x10},
                          {4, 39, 0x08}, {5, 40, 0x04}, {6, 41, 0x02}, {7, 42, 0x01}};
    for (const Case& c : cases) {
        resetAnalyzerStateForTests();
        state().settings.triggerPattern = 0x00FF;
        state().settings.triggerDontCare = 0x00FF;
        for (int i = 0; i < c.digitsBefore; ++i) console.key(KEY_RIGHT);
        EXPECT_EQ(run({}), c.column) << c.digitsBefore;
        // The screen opens at column 34 each time, so the Rights are queued again for the run that
        // edits.
        for (int i = 0; i < c.digitsBefore; ++i) console.key(KEY_RIGHT);
        run({keyWordForChar('0')});
        // A 0 clears the bit in both masks. At column 36, for example, the mask is 0x20 and 0x00FF
        // becomes 0x00DF.
        EXPECT_EQ(state().settings.triggerPattern, 0x00FF & ~c.mask) << c.digitsBefore;
        EXPECT_EQ(state().settings.triggerDontCare, 0x00FF & ~c.mask) << c.digitsBefore;
    }
}

TEST_F(TriggerSelectionTest, TypingOneOnTheDefaults) {
    EXPECT_EQ(run({keyWordForChar('1')}), 35);
    EXPECT_EQ(shown(), "1XXX XXXX");
    // The X had already set the pattern bit, so typing 1 only clears the don't-care bit: 0xFF
    // becomes 0x7F.
    EXPECT_EQ(state().settings.triggerPattern, 0x00FF);
    EXPECT_EQ(state().settings.triggerDontCare, 0x007F);
}

TEST_F(TriggerSelectionTest, NineDigitsOverwriteBitZero) {
    std::string typed = "10X01100" "1";
    for (char c : typed) console.key(keyWordForChar(static_cast<unsigned char>(c)));
    // The cursor stays at column 42 after the eighth digit, so the ninth replaces bit 0 and turns
    // 1100 into 1101.
    EXPECT_EQ(run({}), 42);
    EXPECT_EQ(shown(), "10X0 1101");
    // The X at bit 5 counts as 1 in the pattern, which is why that bit is set here and in the
    // don't-care mask alike.
    EXPECT_EQ(state().settings.triggerPattern, 0b10101101);
    EXPECT_EQ(state().settings.triggerDontCare, 0b00100000);
}

TEST_F(TriggerSelectionTest, ArrowsStopAtTheEndsAndJumpTheGap) {
    EXPECT_EQ(run({KEY_LEFT}), 34);
    EXPECT_EQ(run({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}), 39);
    // Four Rights end at 39, across the gap, and Left goes back to 37 without stopping on 38.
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
    // Bit 7 was 0 in both masks. The X has to set it in the pattern too, not just in the
    // don't-care mask.
    EXPECT_EQ(state().settings.triggerPattern, 0x0080);
    EXPECT_EQ(state().settings.triggerDontCare, 0x0080);
}

TEST_F(TriggerSelectionTest, OtherKeysAndHighBytesAreLeftAlone) {
    state().settings.triggerPattern = 0xA5FF;
    state().settings.triggerDontCare = 0x5AFF;
    // The first four keys neither edit nor move the cursor, so the two zeros land on bits 7 and 6:
    // 0xFF becomes 0x3F. Keypad 0 counts by its character, unlike the keypad arrows. The high
    // bytes 0xA5 and 0x5A come through unchanged.
    run({KEY_ESC, KEY_F1, KEY_UP, keyWordForChar('2'), keyWordForChar('0'), 0x5230 /* keypad 0 */});
    EXPECT_EQ(state().settings.triggerPattern, 0xA53F);
    EXPECT_EQ(state().settings.triggerDontCare, 0x5A3F);
}

}  // namespace
}  // namespace zap

namespace zap {
namespace {

// P on a channel's place asks for its pulse; % for the pre-trigger share.
// Both show under the pattern once set, and not before.
class TriggerScreenExtrasTest : public testing::FreshStateTest {
protected:
    // The editor writes the share through this pointer, so it has to be put back to the default
    // for each case by hand.
    int percent = DEFAULT_PRETRIGGER_PERCENT;
    void run(std::string_view typed) {
        console.type(typed).key(KEY_ENTER);
        editTrigger(state().settings, &percent);
    }
    std::string row(int r) { return textScreen().rowText(r); }
};

TEST_F(TriggerScreenExtrasTest, PulseAndShareAreAskedForAndShown) {
    struct Case {
        const char* what;
        const char* keys;  // after three Right presses: the place of channel 4
        PulseTrigger pulse;
        int percent;
        const char* pulseRow;
        const char* shareRow;
    };
    // In the typed text \r ends a prompt and \x1b leaves it. A width with a unit is stored in
    // nanoseconds, so 2us becomes 2000, while a bare 5 stays 5. The last row shows that an unknown
    // unit or a share above 100 leaves the old value.
    const Case cases[] = {
        {"a pulse on channel 4", "pH<2us\r", {4, false, false, 2000, true}, 50, "pulse 4:H<2us", ""},
        {"a share", "%10\r", {}, 10, "", "pretrigger 10%"},
        {"both, lower case", "pl>5\r%90\r", {4, true, true, 5, false}, 90, "pulse 4:L>5", "pretrigger 90%"},
        {"Esc keeps what there was", "p<5\x1b%7\x1b", {}, 50, "", ""},
        {"a wrong width or share is refused", "p<5parsecs\r%101\r", {}, 50, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAnalyzerStateForTests();
        percent = DEFAULT_PRETRIGGER_PERCENT;
        // Three Rights go from bit 7 to bit 4, so the prompt opened by P is for channel 4.
        console.keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
        run(c.keys);
        EXPECT_EQ(state().settings.pulse, c.pulse);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(row(7), c.pulseRow);
        EXPECT_EQ(row(8), c.shareRow);
        // The pattern was not touched.
        EXPECT_EQ(state().settings.triggerDontCare, 0);
    }
    // A set pulse shows on opening, and Enter alone after P clears it.
    state().settings.pulse = *parsePulseTrigger("1:H<3", 5);
    // Seven Rights reach channel 0, while the pulse was set on channel 1. There is a single pulse
    // setting, so an empty answer clears it from another channel's place as well.
    console.keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
    console.type("p").key(KEY_ENTER);
    // The first Enter answered the prompt; this one ends the screen.
    console.key(KEY_ENTER);
    editTrigger(state().settings, &percent);
    EXPECT_FALSE(state().settings.pulse.used());
    EXPECT_EQ(row(7), "");
}

TEST_F(TriggerScreenExtrasTest, NoPulseOnTheBitsThePortLacks) {
    // The cursor opens on bit 7, which is not among the port's channels 0 to 4. P gives the
    // message instead of a prompt, and the Enter that follows ends the screen.
    run("p");
    EXPECT_EQ(row(10), "PULSES ON CHANNELS 0 TO 4 ONLY");
    EXPECT_FALSE(state().settings.pulse.used());
}

}  // namespace
}  // namespace zap

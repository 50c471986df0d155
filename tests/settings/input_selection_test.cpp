/*
 * Runs the settings screens of a streaming device on queued keys: the form for rate, depth,
 * pretrigger share, channel names and device name, the list of rates, and the trigger with one
 * place per channel. The form edits an InputChoice that is changed only when Enter passes every
 * check, while a refusal leaves the screen open with a message. The trigger test works on the
 * shared capture settings and fits them to the input before and after editing.
 */
#include "settings/input_selection.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "settings/rate_selection.h"
#include "settings/trigger_selection.h"
#include "support/fresh_state.h"

namespace zap {
namespace {

class StreamSettingsTest : public testing::FreshStateTest {
protected:
    // The offer sets the limits that the refusals quote: rates from 200 kHz to 2 MHz and eight
    // channels.
    StreamSettingsTest() {
        device.name = "sigrok:demo";
        device.description = "Demo device";
        device.offer.channelNames = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
        device.offer.rates = {200'000, 500'000, 1'000'000, 2'000'000};
        device.offer.rate = 200'000;
    }
    // Joins all 25 rows with line breaks, so a message can be looked for without knowing its row
    // and cannot match across two rows.
    std::string screen() {
        std::string text;
        for (int row = 1; row <= 25; ++row) text += textScreen().rowText(row) + "\n";
        return text;
    }
    InputChoice device;
};

TEST_F(StreamSettingsTest, EachFieldIsCheckedBeforeEnterTakesThem) {
    struct Case {
        std::vector<KeyWord> keys;  // after the screen opens on the rate
        const char* refusal;        // the message Enter gives first, null when taken at once
    };
    const auto typedText = [](const char* text) {
        std::vector<KeyWord> keys;
        for (const char* c = text; *c != '\0'; ++c) keys.push_back(keyWordForChar(static_cast<unsigned char>(*c)));
        return keys;
    };
    // The counts used below are the lengths of the texts already in the fields, such as 7 for "200
    // kHz" and 11 for "sigrok:demo". Erasing too few would leave the old text in front of the new.
    const auto erase = [](int n) { return std::vector<KeyWord>(static_cast<std::size_t>(n), KEY_BACKSPACE); };
    const auto join = [](std::vector<std::vector<KeyWord>> parts) {
        std::vector<KeyWord> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // The form opens on the rate; Down goes to depth and then to the share. Up wraps from the rate
    // to the device name, and a second Up reaches the channel names, where " D8" adds a ninth name
    // to eight channels.
    const Case cases[] = {
        {{}, nullptr},
        {join({erase(7), typedText("5 GHz")}), "THE DEVICE TAKES RATES FROM 200 kHz TO 2 MHz"},
        {join({erase(7), typedText("fast")}), "THE RATE IS A FIGURE"},
        {join({{KEY_DOWN}, erase(7), typedText("lots")}), "THE DEPTH IS A COUNT"},
        {join({{KEY_DOWN, KEY_DOWN}, erase(2), typedText("150")}), "THE PRETRIGGER SHARE IS 0 TO 100"},
        {join({{KEY_UP, KEY_UP}, typedText(" D8")}), "THE DEVICE HAS 8 CHANNELS: NO MORE NAMES"},
        {join({{KEY_UP}, erase(11), typedText("lpt1")}), "THE DEVICE IS NAMED AS IT WAS LISTED"},
    };
    for (const Case& c : cases) {
        InputChoice choice = device;
        console.keys({});
        for (const KeyWord key : c.keys) console.key(key);
        console.key(KEY_ENTER);
        // A refused Enter does not end the form, so Esc is needed for the call to return.
        if (c.refusal != nullptr) console.key(KEY_ESC);
        const bool taken = editStreamSettings(choice);
        EXPECT_EQ(taken, c.refusal == nullptr) << (c.refusal ? c.refusal : "taken");
        if (c.refusal != nullptr) {
            EXPECT_NE(screen().find(c.refusal), std::string::npos) << screen();
            // Esc after a refusal leaves the choice as it was.
            EXPECT_EQ(choice, device);
        }
    }
}

TEST_F(StreamSettingsTest, RightStepsThroughTheDevicesRatesAndTheOtherFieldsAreTaken) {
    InputChoice choice = device;
    // Two Rights step from 200 kHz over 500 kHz to 1 MHz; Down then moves on to the depth.
    console.keys({KEY_RIGHT, KEY_RIGHT, KEY_DOWN});
    for (int i = 0; i < 7; ++i) console.key(KEY_BACKSPACE);
    console.type("100ms").keys({KEY_DOWN, KEY_BACKSPACE, KEY_BACKSPACE}).type("25").keys({KEY_DOWN});
    for (int i = 0; i < 2; ++i) console.key(KEY_BACKSPACE);  // "D7" off
    // Text added after the listed device name is accepted as options, whereas replacing the name
    // is refused in the test above.
    console.type("CLK").keys({KEY_DOWN}).type(":pattern=graycode").key(KEY_ENTER);
    ASSERT_TRUE(editStreamSettings(choice));
    EXPECT_EQ(choice.rateHz, 1'000'000u);
    EXPECT_EQ(choice.depthMicroseconds, 100'000);
    // The depth is kept as time and turned into samples by the rate: 100 ms at 1 MHz is 100,000
    // samples.
    EXPECT_EQ(choice.depthAtRate(), 100'000);
    EXPECT_EQ(choice.pretriggerPercent, 25);
    EXPECT_EQ(choice.channelNames, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "CLK"}));
    EXPECT_EQ(choice.name, "sigrok:demo:pattern=graycode");
}

TEST_F(StreamSettingsTest, RatesListedOneALineAndEnterTakesTheOneUnderTheCursor) {
    InputChoice choice = device;
    console.keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ENTER});
    EXPECT_TRUE(selectStreamRate(choice));
    // The rates are listed in rising order, so the Up before Enter goes from 2 MHz to 1 MHz.
    EXPECT_EQ(choice.rateHz, 1'000'000u);
    EXPECT_NE(screen().find(">" " 1 MHz"), std::string::npos) << screen();
    console.keys({KEY_DOWN, KEY_ESC});
    // Moving the cursor alone changes nothing: Esc returns false and the rate stays at 1 MHz.
    EXPECT_FALSE(selectStreamRate(choice));
    EXPECT_EQ(choice.rateHz, 1'000'000u);
}

TEST_F(StreamSettingsTest, SixteenChannelTriggerHasAPlaceAChannelAndEdgesOnAny) {
    CaptureSettings& settings = state().settings;
    settings.triggerPattern = 0x00FF;
    settings.triggerDontCare = 0x00FF;
    fitTriggerToInput(settings, true, 16);
    // Going from eight to sixteen channels turns the eight new places into X, so the mask grows
    // from 0x00FF to 0xFFFF.
    EXPECT_EQ(settings.triggerDontCare, 0xFFFF);
    // R takes channel 15 and moves on, two Rights pass 14 and 13, F takes channel 12 and 0 channel
    // 11.
    console.type("R").keys({KEY_RIGHT, KEY_RIGHT}).type("F0").key(KEY_ENTER);
    editChannelTrigger(settings, 16);
    EXPECT_EQ(textScreen().rowText(4).substr(28), "FEDC BA98 7654 3210");
    EXPECT_EQ(settings.triggerRising, 0x8000);
    EXPECT_EQ(settings.triggerFalling, 0x1000);
    // The two places stepped over stay X.
    EXPECT_EQ(settings.triggerDontCare & 0xF000, 0x6000);
    // An edge also fixes its channel's level bits: the pattern holds 1 for rising and 0 for
    // falling, and neither place is an X any more.
    EXPECT_EQ(settings.triggerPattern & 0x9000, 0x8000);
    // Back on the port, edges stay on its five channels only.
    fitTriggerToInput(settings, false, 5);
    // The edges were on channels 15 and 12, beyond the port's five, so both are dropped.
    EXPECT_EQ(settings.triggerRising, 0);
    EXPECT_EQ(settings.triggerFalling, 0);
}

}  // namespace
}  // namespace zap

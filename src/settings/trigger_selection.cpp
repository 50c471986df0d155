/*
 * Draws the trigger screens and hands the editing of the bits to editBits, for the port's eight
 * places or for a device's channels. Both entry points give editBits a callback that adds two
 * keys, one for a pulse width on the channel under the cursor and one for the pre-trigger share.
 * The callback prompts on the rows under the pattern, stores a valid answer and then redraws those
 * rows. All changes go straight into the caller's settings.
 */
#include "settings/trigger_selection.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/capture.h"
#include "model/input_choice.h"
#include "model/setting_texts.h"
#include "platform/console/console.h"
#include "settings/bit_editor.h"
#include "settings/setting_prompt.h"

namespace zap {

namespace {

// Shared by both screens: the port's places start here, and a device's pattern is centred on them.
constexpr int TRIGGER_COLUMN = 34;
constexpr int TRIGGER_ROW = 5;
// Under the pattern: the pulse, the pre-trigger share, a complaint.
constexpr int PULSE_ROW = 7;
constexpr int PRETRIGGER_ROW = 8;
constexpr int MESSAGE_ROW = 10;

// Writes both rows each time, so an empty text also wipes a prompt left there. The pointer is null
// where the caller has no pre-trigger share, and a share at its default is not shown.
void showExtras(const CaptureSettings& settings, const int* pretriggerPercent) {
    writeScreenRow(PULSE_ROW, settings.pulse.used() ? "pulse " + pulseTriggerText(settings.pulse) : "");
    writeScreenRow(PRETRIGGER_ROW, pretriggerPercent != nullptr && *pretriggerPercent != DEFAULT_PRETRIGGER_PERCENT
                                       ? "pretrigger " + std::to_string(*pretriggerPercent) + "%"
                                       : "");
}

void editPulse(CaptureSettings& settings, int channel, int channelCount) {
    // Removes the complaint of an earlier attempt before anything new is asked.
    writeScreenRow(MESSAGE_ROW, "");
    // The cursor can stand on a place without a channel for pulses: the port's screen edits eight
    // places but passes CHANNEL_COUNT here.
    if (channel >= channelCount) {
        writeScreenRow(MESSAGE_ROW, "PULSES ON CHANNELS 0 TO " + std::to_string(channelCount - 1) + " ONLY");
        return;
    }
    const std::string label = "pulse on channel " + std::to_string(channel) + " (H<2us, L>10ms, H<5 samples; none: Enter): ";
    const std::optional<std::string> typed = promptLine(1, PULSE_ROW, label.c_str(), 16);
    // Enter on an empty line removes the pulse, while Esc keeps it. The settings hold one pulse,
    // so a new one replaces the old even when that was on another channel.
    if (typed && typed->empty()) settings.pulse = PulseTrigger{};
    else if (typed) {
        if (const std::optional<PulseTrigger> pulse = parsePulseWidth(*typed, channel)) settings.pulse = *pulse;
        else writeScreenRow(MESSAGE_ROW, "A PULSE IS H OR L, < OR >, AND SAMPLES OR A TIME: H<2us, L>10ms, H<5");
    }
}

void editPretrigger(int& pretriggerPercent) {
    writeScreenRow(MESSAGE_ROW, "");
    const std::optional<std::string> typed = promptLine(1, PRETRIGGER_ROW, "pretrigger % (0-100): ", 3);
    // Unlike the pulse prompt, an empty line keeps the old value here, just as Esc does.
    if (!typed || typed->empty()) return;
    if (const std::optional<int> percent = wholeNumberIn(*typed, 0, 100)) pretriggerPercent = *percent;
    else writeScreenRow(MESSAGE_ROW, "THE PRETRIGGER SHARE IS 0 TO 100 (PERCENT OF THE CAPTURE)");
}

// The trigger screen's own keys, on the bit under the cursor.
OtherBitAction extraKeys(CaptureSettings& settings, int channelCount, int* pretriggerPercent) {
    // Holds settings by reference and the share by pointer, so both must outlive the returned
    // function; here it is used only for the length of an editBits call. The bit's place serves as
    // the channel number.
    return [&settings, channelCount, pretriggerPercent](BitKey action, int bit) {
        if (action == BitKey::PulseWidth) editPulse(settings, bit, channelCount);
        else if (action == BitKey::PretriggerShare && pretriggerPercent != nullptr) editPretrigger(*pretriggerPercent);
        else return;
        // Replaces the prompt and the typed text with the values now in force, also after Esc or a
        // refusal.
        showExtras(settings, pretriggerPercent);
    };
}

}  // namespace

void editTrigger(CaptureSettings& settings, int* pretriggerPercent) {
    clearScreen();
    printFormatted("\n\t\t    ZAP LOGIC ANALYZER TRIGGER SELECTION\n");
    moveCursor(TRIGGER_COLUMN, 4);
    printFormatted("7654 3210");
    // Nothing is written for values that are unset or at their default, as the screen has just
    // been cleared.
    if (settings.pulse.used() || (pretriggerPercent != nullptr && *pretriggerPercent != DEFAULT_PRETRIGGER_PERCENT))
        showExtras(settings, pretriggerPercent);
    moveCursor(TRIGGER_COLUMN, TRIGGER_ROW);
    std::array<char, TRIGGER_TEXT_SIZE> text{};
    printFormatted("%s", triggerText(settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                     settings.triggerFalling, text));

    EdgeMarks edges{settings.triggerRising, settings.triggerFalling, CHANNEL_COUNT};
    // Eight places are edited although the edges and extra keys are given CHANNEL_COUNT.
    editBits(TRIGGER_COLUMN, TRIGGER_ROW, 8, settings.triggerPattern, settings.triggerDontCare, &edges, TRIGGER_KEYS,
             "TRIGGER SELECTION", extraKeys(settings, CHANNEL_COUNT, pretriggerPercent));
}

void editChannelTrigger(CaptureSettings& settings, int channelCount, int* pretriggerPercent) {
    // At least one channel is needed for the numbers and the pattern, and MAX_CHANNELS is the most
    // that are shown.
    channelCount = std::clamp(channelCount, 1, MAX_CHANNELS);
    const TriggerSetting trigger{settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                 settings.triggerFalling};
    // Made before the column is worked out, since its length, spaces included, decides where it
    // starts: 19 characters begin at 34 + 4 - 9 = 29.
    const std::string shown = channelTriggerText(trigger, channelCount);
    // Centred where the port's eight places stand.
    const int column = TRIGGER_COLUMN + 4 - static_cast<int>(shown.size() - 1) / 2;
    clearScreen();
    printFormatted("\n\t\t    ZAP LOGIC ANALYZER TRIGGER SELECTION\n");
    std::string numbers;
    // Numbers run from the highest channel down, in hexadecimal and in fours counted from the
    // left: ten channels give "9876 5432 10". The test for channel 0 avoids a space at the end.
    for (int channel = channelCount - 1; channel >= 0; --channel) {
        numbers += "0123456789ABCDEF"[channel];
        if ((channelCount - 1 - channel) % 4 == 3 && channel != 0) numbers += ' ';
    }
    if (settings.pulse.used() || (pretriggerPercent != nullptr && *pretriggerPercent != DEFAULT_PRETRIGGER_PERCENT))
        showExtras(settings, pretriggerPercent);
    moveCursor(column, 4);
    printFormatted("%s", numbers.c_str());
    moveCursor(column, TRIGGER_ROW);
    printFormatted("%s", shown.c_str());
    EdgeMarks edges{settings.triggerRising, settings.triggerFalling, channelCount};
    // Given the same column as the pattern just printed, so that the editor's places fall on the
    // characters shown.
    editBits(column, TRIGGER_ROW, channelCount, settings.triggerPattern, settings.triggerDontCare, &edges, TRIGGER_KEYS,
             "TRIGGER SELECTION", extraKeys(settings, channelCount, pretriggerPercent));
}

}  // namespace zap

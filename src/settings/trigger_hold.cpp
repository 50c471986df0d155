/*
 * Asks for the trigger's hold length in clocks and repeats the question until the answer is valid
 * or declined. The settings are written only with a number in range.
 */
#include "settings/trigger_hold.h"

#include <string>

#include "platform/console/console.h"
#include "settings/setting_prompt.h"

namespace zap {

namespace {
// Below the menu, where its cursor waits.
constexpr int PROMPT_ROW = 20;
}  // namespace

void editTriggerHold(CaptureSettings& settings) {
    const std::string label = "trigger valid for how many clocks (1-" + std::to_string(LONGEST_TRIGGER_HOLD) + ")? ";
    for (;;) {
        // Five characters are enough for the largest value, 32767.
        const std::optional<std::string> typed = promptLine(1, PROMPT_ROW, label.c_str(), 5);
        if (!typed || typed->empty()) return;
        if (const std::optional<int> hold = wholeNumberIn(*typed, 1, LONGEST_TRIGGER_HOLD)) {
            // The range check above makes this narrowing lossless.
            settings.triggerHoldClocks = static_cast<std::int16_t>(*hold);
            return;
        }
        // On the row below, because promptLine clears its own row when it asks again.
        writeScreenRow(PROMPT_ROW + 1, "A WHOLE NUMBER OF CLOCKS FROM 1 TO " + std::to_string(LONGEST_TRIGGER_HOLD));
    }
}

}  // namespace zap

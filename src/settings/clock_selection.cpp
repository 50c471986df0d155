/*
 * Draws the five clocks, waits for one of their keys and stores its code in the settings. A
 * capture timed by the timer then gets a time base built from the new settings.
 */
#include "settings/clock_selection.h"

#include <array>

#include "model/capture.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "model/setting_texts.h"

namespace zap {

void selectClock(CaptureSettings& settings, Capture& capture) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER CLOCK SELECTION\n");
    std::array<char, CLOCK_TEXT_SIZE> text{};
    printFormatted("\n\t\t\tF1 - %s\n", clockText(7, settings.clockRate, text));
    printFormatted("\t\t\tF2 - %s\n", clockText(6, settings.clockRate, text));
    printFormatted("\t\t\tF3 - %s\n", clockText(5, settings.clockRate, text));
    printFormatted("\t\t\tF4 - %s\n", clockText(4, settings.clockRate, text));
    printFormatted("\t\t\tF5 - %s\n", clockText(3, settings.clockRate, text));

    // Help's code 0 is none of the clock codes 3..7, so it can start the loop and keep it going
    // after the help was shown.
    std::int16_t code = CLOCK_HELP;
    while (code == CLOCK_HELP) {
        const KeyBinding<std::int16_t>* entry = findKeyBinding(CLOCK_KEYS, readKey());
        if (entry == nullptr) continue;
        code = entry->action;
        if (code == CLOCK_HELP) {
            const std::vector<HelpLine> lines = keyHelpOf(CLOCK_KEYS);
            showKeyHelp("CLOCK SELECTION", lines);
        }
    }
    settings.clockSelect = code;
    // Needs the new clockSelect already stored. A time base that is not the timer's is left alone.
    if (capture.timeBase.isTimer()) capture.timeBase = TimeBase::ofTimer(settings.clockRate, settings.clockSelect);
}

}  // namespace zap

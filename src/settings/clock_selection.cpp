#include "settings/clock_selection.h"

#include <array>

#include "model/capture.h"
#include "platform/console/console.h"
#include "model/setting_texts.h"

namespace zap {

namespace {
// F1..F5 choose clock codes 7..3, fastest first.
constexpr std::array<std::int16_t, 5> CLOCK_CODE_BY_KEY{7, 6, 5, 4, 3};
}  // namespace

void selectClock(CaptureSettings& settings, Capture& capture) {
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER CLOCK SELECTION\n");
    std::array<char, CLOCK_TEXT_SIZE> text{};
    printFormatted("\n\t\t\tF1 - %s\n", clockText(7, settings.clockRate, text));
    printFormatted("\t\t\tF2 - %s\n", clockText(6, settings.clockRate, text));
    printFormatted("\t\t\tF3 - %s\n", clockText(5, settings.clockRate, text));
    printFormatted("\t\t\tF4 - %s\n", clockText(4, settings.clockRate, text));
    printFormatted("\t\t\tF5 - %s\n", clockText(3, settings.clockRate, text));

    int choice = 0;
    for (;;) {
        // Scan codes from 0x80 up are negative here and refused with the rest.
        const auto scan = static_cast<std::int16_t>(readKey() & 0xFF00);
        if (scan >= static_cast<std::int16_t>(KEY_F1) && scan <= static_cast<std::int16_t>(KEY_F5)) {
            choice = (scan - KEY_F1) >> 8;
            break;
        }
    }
    settings.clockSelect = CLOCK_CODE_BY_KEY[static_cast<std::size_t>(choice)];
    if (capture.timeBase.isTimer()) capture.timeBase = TimeBase::ofTimer(settings.clockRate, settings.clockSelect);
}

}  // namespace zap

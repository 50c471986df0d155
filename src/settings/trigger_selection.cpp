#include "settings/trigger_selection.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/capture.h"
#include "platform/console/console.h"
#include "model/setting_texts.h"
#include "settings/bit_editor.h"

namespace zap {

namespace {

constexpr int TRIGGER_COLUMN = 34;
constexpr int TRIGGER_ROW = 5;

}  // namespace

void editTrigger(CaptureSettings& settings) {
    clearScreen();
    printFormatted("\n\t\t    ZAP LOGIC ANALYZER TRIGGER SELECTION\n");
    moveCursor(TRIGGER_COLUMN, 4);
    printFormatted("7654 3210");
    moveCursor(TRIGGER_COLUMN, TRIGGER_ROW);
    std::array<char, TRIGGER_TEXT_SIZE> text{};
    printFormatted("%s", triggerText(settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                     settings.triggerFalling, text));

    EdgeMarks edges{settings.triggerRising, settings.triggerFalling, CHANNEL_COUNT};
    editBits(TRIGGER_COLUMN, TRIGGER_ROW, 8, settings.triggerPattern, settings.triggerDontCare, &edges, TRIGGER_KEYS,
             "TRIGGER SELECTION");
}

void editChannelTrigger(CaptureSettings& settings, int channelCount) {
    channelCount = std::clamp(channelCount, 1, MAX_CHANNELS);
    const TriggerSetting trigger{settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                 settings.triggerFalling};
    const std::string shown = channelTriggerText(trigger, channelCount);
    // Centred where the port's eight places stand.
    const int column = TRIGGER_COLUMN + 4 - static_cast<int>(shown.size() - 1) / 2;
    clearScreen();
    printFormatted("\n\t\t    ZAP LOGIC ANALYZER TRIGGER SELECTION\n");
    std::string numbers;
    for (int channel = channelCount - 1; channel >= 0; --channel) {
        numbers += "0123456789ABCDEF"[channel];
        if ((channelCount - 1 - channel) % 4 == 3 && channel != 0) numbers += ' ';
    }
    moveCursor(column, 4);
    printFormatted("%s", numbers.c_str());
    moveCursor(column, TRIGGER_ROW);
    printFormatted("%s", shown.c_str());
    EdgeMarks edges{settings.triggerRising, settings.triggerFalling, channelCount};
    editBits(column, TRIGGER_ROW, channelCount, settings.triggerPattern, settings.triggerDontCare, &edges, TRIGGER_KEYS,
             "TRIGGER SELECTION");
}

}  // namespace zap

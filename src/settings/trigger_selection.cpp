#include "settings/trigger_selection.h"

#include <array>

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
    editBits(TRIGGER_COLUMN, TRIGGER_ROW, 8, settings.triggerPattern, settings.triggerDontCare, &edges);
}

}  // namespace zap

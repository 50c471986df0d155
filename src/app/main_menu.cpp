#include "app/main_menu.h"

#include <algorithm>
#include <array>

#include "acquire/acquisition.h"
#include "acquire/input_kinds.h"
#include "model/analyzer_state.h"
#include "app/start_up.h"
#include "platform/console/screen_text.h"
#include "platform/console/console.h"
#include "platform/pc/pc.h"
#include "model/setting_texts.h"
#include "version.h"

namespace zap {

namespace {
constexpr const char* MAKER_LINE = "Copyright (c) 2026 the ZAP developers";
// The input line stops where the menu's column ends.
constexpr int INPUT_LINE_LENGTH = 55;
}

std::string inputLineText() {
    const AnalyzerState& s = analyzerState();
    if (!streamsInput(s.input)) return singleByteText(describeInput(s.portAddress));
    const InputChoice& input = s.input;
    std::string line = "input: " + singleByteText(input.description.empty() ? input.name : input.description) + ", " +
                       std::to_string(input.offer.channelNames.size()) + " channels";
    if (line.size() > INPUT_LINE_LENGTH) line = line.substr(0, INPUT_LINE_LENGTH - 3) + "...";
    return line;
}

void drawMainMenu() {
    const AnalyzerState& s = analyzerState();
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER Rev 1.0\n\n");
    printFormatted("\t\t\t%s\n", MAKER_LINE);
    printFormatted("\t\t\t%.*s\n\n", INPUT_LINE_LENGTH, inputLineText().c_str());
    std::array<char, CLOCK_TEXT_SIZE> text{};
    const CaptureSettings& settings = s.settings;
    if (streamsInput(s.input)) {
        const TriggerSetting trigger{settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                     settings.triggerFalling};
        const int channels = std::clamp(static_cast<int>(s.input.offer.channelNames.size()), 1, MAX_CHANNELS);
        printFormatted("\t\t\tF1  - trigger %s\n", channelTriggerText(trigger, channels).c_str());
        printFormatted("\t\t\tF2  - trigger valid for %d clock(s)\n", settings.triggerHoldClocks);
        printFormatted("\t\t\tF3  - clock %s\n", streamClockText(s.input).c_str());
    } else {
        printFormatted("\t\t\tF1  - trigger %s\n",
                       triggerText(settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                   settings.triggerFalling, std::span<char, TRIGGER_TEXT_SIZE>(text.data(), TRIGGER_TEXT_SIZE)));
        printFormatted("\t\t\tF2  - trigger valid for %d clock(s)\n", settings.triggerHoldClocks);
        printFormatted("\t\t\tF3  - clock %s\n", clockText(settings.clockSelect, settings.clockRate, text));
    }
    printFormatted("\t\t\tF4  - acquire\n");
    printFormatted("\t\t\tF5  - state\n");
    printFormatted("\t\t\tF6  - timing\n");
    printFormatted("\t\t\tF7  - file\n");
    printFormatted("\t\t\tF8  - calibrate\n\n");
    printFormatted("\t\t\tF9  - INFO\n\n");
    printFormatted("\t\t\tF10 - exit\n");
}

int runMenuLoop(const MenuActions& actions) {
    for (;;) {
        drawMainMenu();
        const KeyWord key = readKey();
        const AnalyzerState& s = analyzerState();
        auto run = [](void (*screen)()) {
            if (screen != nullptr) screen();
        };
        switch (key) {
            case KEY_F1: run(actions.editTrigger); break;
            case KEY_F2: break;
            case KEY_F3: run(actions.selectClock); break;
            case KEY_F4:
                if (actions.runAcquisition != nullptr)
                    actions.runAcquisition(s.settings.triggerPattern, s.settings.triggerDontCare, s.settings.clockSelect);
                break;
            case KEY_F5: run(actions.showStateListing); break;
            case KEY_F6: run(actions.showTimingDiagram); break;
            case KEY_F7: run(actions.fileMenu); break;
            case KEY_F8: run(actions.runCalibration); break;
            case KEY_F9: showInfoScreen(); break;
            case KEY_F10: return 0;
            default:
                // The one character the menu takes: I, the input screen.
                if ((characterOf(key) & 0xDF) == 'I' && scanCodeOf(key) == scanCodeOf(keyWordForChar('i'))) run(actions.selectInput);
                break;
        }
    }
}

int runMainMenu(const MenuActions& actions) {
    startUp();
    if (actions.afterStartUp != nullptr) actions.afterStartUp();
    return runMenuLoop(actions);
}

void showInfoScreen() {
    clearScreen();
    printFormatted("\n\n\n\t\t\tZAP LOGIC ANALYZER\n");
    printFormatted("\n");
    printFormatted("\t\t\tzapla %s - five-channel logic analyzer\n", programVersion());
    printFormatted("\t\t\tsamples status lines 3-7 of LPT1 or LPT2\n");
    printFormatted("\t\t\tsettings: ZOZUZADA.CFG in this directory\n");
    printFormatted("\n");
    printFormatted("\t\t\tF10 on the main menu quits\n");
    printFormatted("\n\t\t\tsampler: %s\n", samplerPolicyText());
    getChar();
}

}  // namespace zap

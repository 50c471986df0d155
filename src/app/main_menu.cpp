/*
 * Draws the main menu from the analyzer state and turns each key into a call through MenuActions.
 * runMainMenu fills the state, lets afterStartUp add to it and enters the loop; runMenuLoop draws,
 * waits for a key, runs one screen and draws again, so whatever a screen changed shows at once.
 * Keys are looked up in MENU_KEYS and INFO_KEYS, which also provide the help texts. The menu's
 * input, trigger and clock lines have two forms, one for the port and one for streaming inputs.
 */
#include "app/main_menu.h"

#include <algorithm>
#include <array>

#include "acquire/acquisition.h"
#include "acquire/input_kinds.h"
#include "model/analyzer_state.h"
#include "app/start_up.h"
#include "platform/console/screen_text.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/pc/pc.h"
#include "model/setting_texts.h"
#include "version.h"

namespace zap {

namespace {
constexpr const char* MAKER_LINE = "Copyright (c) 2026 the ZAP developers";
// The input line stops where the menu's column ends.
constexpr int INPUT_LINE_LENGTH = 55;

// After the trigger, only when a pulse is set: "  pulse 3:H<2us".
std::string pulseNote(const CaptureSettings& settings) {
    // An empty string when no pulse is set, so callers can print the note unconditionally.
    return settings.pulse.used() ? "  pulse " + pulseTriggerText(settings.pulse) : std::string();
}

// After the port's clock, only when the share is not the port's own.
std::string pretriggerNote(const InputChoice& input) {
    return input.pretriggerPercent != DEFAULT_PRETRIGGER_PERCENT
               ? "  pretrigger " + std::to_string(input.pretriggerPercent) + "%"
               : std::string();
}

}  // namespace

std::string inputLineText() {
    const AnalyzerState& s = analyzerState();
    // The port's text is returned uncut; drawMainMenu limits it through the precision in its
    // format.
    if (!streamsInput(s.input)) return singleByteText(describeInput(s.portAddress));
    const InputChoice& input = s.input;
    // The name stands in when a device gives no description.
    std::string line = "input: " + singleByteText(input.description.empty() ? input.name : input.description) + ", " +
                       std::to_string(input.offer.channelNames.size()) + " channels";
    // The dots count towards the limit: a line of 56 characters keeps its first 52 and ends at 55
    // with them, while one of exactly 55 stays whole.
    if (line.size() > INPUT_LINE_LENGTH) line = line.substr(0, INPUT_LINE_LENGTH - 3) + "...";
    return line;
}

void drawMainMenu() {
    const AnalyzerState& s = analyzerState();
    clearScreen();
    printFormatted("\n\t\t\tZAP LOGIC ANALYZER Rev 1.0\n\n");
    printFormatted("\t\t\t%s\n", MAKER_LINE);
    printFormatted("\t\t\t%.*s\n\n", INPUT_LINE_LENGTH, inputLineText().c_str());
    // Shared by the port's trigger text and clock text, each printed before the next one is made.
    // Its size must not fall below TRIGGER_TEXT_SIZE, since the trigger text gets a span of that
    // length over it.
    std::array<char, CLOCK_TEXT_SIZE> text{};
    const CaptureSettings& settings = s.settings;
    if (streamsInput(s.input)) {
        // Filled by position, so the order here has to follow the members of TriggerSetting.
        const TriggerSetting trigger{settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                     settings.triggerFalling};
        // Keeps the count usable for the trigger text: an input that offers no channels is drawn
        // with 1, and one with more than MAX_CHANNELS is drawn with that many.
        const int channels = std::clamp(static_cast<int>(s.input.offer.channelNames.size()), 1, MAX_CHANNELS);
        printFormatted("\t\t\tF1  - trigger %s%s\n", channelTriggerText(trigger, channels).c_str(), pulseNote(settings).c_str());
        printFormatted("\t\t\tF2  - trigger valid for %d clock(s)\n", settings.triggerHoldClocks);
        printFormatted("\t\t\tF3  - clock %s\n", streamClockText(s.input).c_str());
    } else {
        printFormatted("\t\t\tF1  - trigger %s%s\n",
                       triggerText(settings.triggerPattern, settings.triggerDontCare, settings.triggerRising,
                                   settings.triggerFalling, std::span<char, TRIGGER_TEXT_SIZE>(text.data(), TRIGGER_TEXT_SIZE)),
                       pulseNote(settings).c_str());
        printFormatted("\t\t\tF2  - trigger valid for %d clock(s)\n", settings.triggerHoldClocks);
        printFormatted("\t\t\tF3  - clock %s%s\n", clockText(settings.clockSelect, settings.clockRate, text),
                       pretriggerNote(s.input).c_str());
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
        const KeyBinding<MenuCommand>* entry = findKeyBinding(MENU_KEYS, readKey());
        // A key without a binding only causes a redraw.
        if (entry == nullptr) continue;
        const AnalyzerState& s = analyzerState();
        // The null test is kept in one place, so an action left unset falls through to the next
        // redraw.
        auto run = [](void (*screen)()) {
            if (screen != nullptr) screen();
        };
        switch (entry->action) {
            case MenuCommand::EditTrigger: run(actions.editTrigger); break;
            case MenuCommand::TriggerHold: run(actions.editTriggerHold); break;
            case MenuCommand::SelectClock: run(actions.selectClock); break;
            case MenuCommand::Acquire:
                // Has its own null test because it takes arguments and does not fit run. The
                // values are read from the state at this moment, so they include what the trigger
                // and clock screens last set.
                if (actions.runAcquisition != nullptr)
                    actions.runAcquisition(s.settings.triggerPattern, s.settings.triggerDontCare, s.settings.clockSelect);
                break;
            case MenuCommand::StateListing: run(actions.showStateListing); break;
            case MenuCommand::TimingDiagram: run(actions.showTimingDiagram); break;
            case MenuCommand::FileMenu: run(actions.fileMenu); break;
            case MenuCommand::Calibrate: run(actions.runCalibration); break;
            case MenuCommand::Info: showInfoScreen(); break;
            // The loop's only way out; the 0 travels back through runMainMenu.
            case MenuCommand::Exit: return 0;
            case MenuCommand::SelectInput: run(actions.selectInput); break;
            case MenuCommand::Repeat: run(actions.runRepeatMode); break;
            case MenuCommand::Help: {
                // Built from the table the keys are matched against, so the help lists the
                // bindings in force.
                const std::vector<HelpLine> lines = keyHelpOf(MENU_KEYS);
                showKeyHelp("MAIN MENU", lines);
                break;
            }
        }
    }
}

int runMainMenu(const MenuActions& actions) {
    // Has to come first: it assigns the state's settings and capture, and would undo what
    // afterStartUp puts there.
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
    // Asked for each time the screen is drawn, unlike the fixed lines above.
    printFormatted("\n\t\t\tsampler: %s\n", samplerPolicyText());
    for (;;) {
        const int c = getChar();
        // The cast keeps character codes above 127 positive; a c of -1 becomes 255. INFO_KEYS has
        // a KeyMatch::Any entry, so the lookup has a match for every key and entry is used without
        // the null test that runMenuLoop needs. Removing that entry would make the test necessary
        // here.
        const KeyBinding<InfoKey>* entry = findKeyBinding(INFO_KEYS, keyWordForChar(static_cast<unsigned char>(c)));
        if (entry->action == InfoKey::Back) return;
        // Reached for '?' alone; after the help the loop waits for another key.
        const std::vector<HelpLine> lines = keyHelpOf(INFO_KEYS);
        showKeyHelp("INFO", lines);
    }
}

}  // namespace zap

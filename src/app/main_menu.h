#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console/key_words.h"

namespace zap {

// The screens the menu's keys run. A screen that is not there (nullptr)
// leaves its key doing nothing but redrawing the menu.
struct MenuActions {
    void (*editTrigger)() = nullptr;
    void (*selectClock)() = nullptr;
    void (*runAcquisition)(std::uint16_t pattern, std::uint16_t dontCare, std::int16_t clockCode) = nullptr;
    void (*showStateListing)() = nullptr;
    void (*showTimingDiagram)() = nullptr;
    void (*fileMenu)() = nullptr;
    void (*runCalibration)() = nullptr;
    // I: the input screen.
    void (*selectInput)() = nullptr;
    // Once start-up has set the state, before the first menu: a capture
    // named on the command line goes in here.
    void (*afterStartUp)() = nullptr;
    // F2: the samples the trigger must hold for.
    void (*editTriggerHold)() = nullptr;
    // R: repeat mode.
    void (*runRepeatMode)() = nullptr;
};

// What a key of the main menu runs.
enum class MenuCommand { Trigger, TriggerHold, Clock, Acquire, State, Timing, File, Calibrate, Info, Exit, Input, Repeat };
struct MenuKey {
    KeyWord key;  // a whole key word, or for a letter the letter (either case, from its own key)
    bool letter;
    MenuCommand command;
    const char* help;
};
inline constexpr std::array<MenuKey, 12> MAIN_MENU_KEYS{{
    {KEY_F1, false, MenuCommand::Trigger, "the trigger"},
    {KEY_F2, false, MenuCommand::TriggerHold, "the samples the trigger must hold for"},
    {KEY_F3, false, MenuCommand::Clock, "the clock"},
    {KEY_F4, false, MenuCommand::Acquire, "one capture"},
    {KEY_F5, false, MenuCommand::State, "the state listing"},
    {KEY_F6, false, MenuCommand::Timing, "the timing view"},
    {KEY_F7, false, MenuCommand::File, "the file menu"},
    {KEY_F8, false, MenuCommand::Calibrate, "the calibration"},
    {KEY_F9, false, MenuCommand::Info, "INFO"},
    {KEY_F10, false, MenuCommand::Exit, "exit"},
    {'I', true, MenuCommand::Input, "the input"},
    {'R', true, MenuCommand::Repeat, "repeat mode: capture again and again, shown in the timing view"},
}};
// The entry the key chooses, or null: a function key with Shift, Ctrl or
// Alt and every other key only redraw the menu.
const MenuKey* findMenuKey(KeyWord key);

void drawMainMenu();
// The menu's input line: the port's as it has always read, or the chosen
// device's, escaped and cut to the line's length.
std::string inputLineText();
// Draws the menu and runs the keys' screens until F10; returns the exit code.
int runMenuLoop(const MenuActions& actions);
// startUp, then the menu loop; returns the exit code on F10.
int runMainMenu(const MenuActions& actions);

void showInfoScreen();

}  // namespace zap

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console/key_bindings.h"

namespace zap {

// What the menu's keys do. The whole key word is compared, so Shift, Ctrl
// and Alt with a function key do nothing but draw the menu again.
enum class MenuCommand {
    EditTrigger,
    TriggerHold,
    SelectClock,
    Acquire,
    StateListing,
    TimingDiagram,
    FileMenu,
    Calibrate,
    Info,
    Exit,
    SelectInput,
    Repeat,
    Help,
};

inline constexpr std::array<KeyBinding<MenuCommand>, 13> MENU_KEYS{{
    {KeyMatch::Word, KEY_F1, MenuCommand::EditTrigger, "trigger selection"},
    {KeyMatch::Word, KEY_F2, MenuCommand::TriggerHold, "the samples in a row the trigger must hold for"},
    {KeyMatch::Word, KEY_F3, MenuCommand::SelectClock, "clock selection"},
    {KeyMatch::Word, KEY_F4, MenuCommand::Acquire, "acquire: until the trigger and the samples after it are in"},
    {KeyMatch::Word, KEY_F5, MenuCommand::StateListing, "state listing"},
    {KeyMatch::Word, KEY_F6, MenuCommand::TimingDiagram, "timing diagram"},
    {KeyMatch::Word, KEY_F7, MenuCommand::FileMenu, "file menu: save or load a capture"},
    {KeyMatch::Word, KEY_F8, MenuCommand::Calibrate, "calibrate: the port, and the fastest clock it holds"},
    {KeyMatch::Word, KEY_F9, MenuCommand::Info, "INFO"},
    {KeyMatch::Word, KEY_F10, MenuCommand::Exit, "exit"},
    // The characters the menu takes besides ?: I, the input screen, and R, repeat mode.
    {KeyMatch::TypedLetter, 'I', MenuCommand::SelectInput, "the input screen: ports, simulator, logic analyzers"},
    {KeyMatch::TypedLetter, 'R', MenuCommand::Repeat, "repeat mode: capture again and again, shown in the timing view"},
    {KeyMatch::Character, '?', MenuCommand::Help, "these keys"},
}};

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

enum class InfoKey { Help, Back };
inline constexpr std::array<KeyBinding<InfoKey>, 2> INFO_KEYS{{
    {KeyMatch::Character, '?', InfoKey::Help, "these keys"},
    {KeyMatch::Any, 0, InfoKey::Back, "back to the main menu"},
}};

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

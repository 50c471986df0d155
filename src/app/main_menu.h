#pragma once

#include <cstdint>
#include <string>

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
};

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

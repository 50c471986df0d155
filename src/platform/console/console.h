#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/console/console_driver.h"
#include "platform/console/key_words.h"
#include "platform/console/text_screen.h"

namespace zap {

inline constexpr std::size_t WORD_BUFFER_SIZE = 128;

// The console operations every screen uses. They work on one TextScreen and
// one key queue and forward to the active driver (terminal or scripted).
// Also takes the terminal's height: 25 rows, or 24 on a terminal that has
// no more (screenRows says which until the next clearScreen).
void clearScreen();
int screenRows();
void moveCursor(int column, int row);
void printFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns the buffer.
char* formatText(std::span<char> buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void putChar(char c);
KeyWord readKey();
// readKey for a screen that takes the mouse as well: the terminal reports
// it while the screen waits here, and a report comes as KEY_MOUSE with
// mouseEvent() saying what it was. readKey and the rest never see one.
KeyWord readKeyOrMouse();
const MouseEvent& mouseEvent();
int getChar();
// One whole key through getChar: a key without a character comes as 0
// and then its scan code, and both are taken.
void waitForAnyKey();
bool keyReady();
// Stores the next whitespace-delimited word (at most 127 characters) of the
// typed lines; the rest of the line waits for the next call.
void readWord(std::span<char, WORD_BUFFER_SIZE> buffer);
// A prompt for one word on one line: reads typed lines as readWord does
// until one holds a word, stores that line's first word and drops the rest
// of the line, so that nothing of a pasted line feeds the next prompt. Esc
// gives the prompt up: false, and the buffer holds "". With a help title,
// ? on an empty line shows the prompt's keys.
bool readLineWord(std::span<char, WORD_BUFFER_SIZE> buffer, std::string_view helpTitle = {});

// Driver and screen access.
void setConsoleDriver(ConsoleDriver* driver);
ConsoleDriver* consoleDriver();
TextScreen& textScreen();
// Catch the display up with the model now.
void presentConsole();
// While a presenter is set the display shows its picture instead of the grid.
void showPicture(PicturePresenter* presenter);
PicturePresenter* shownPicture();
// Clears the pending scan code and the unread rest of readWord's line; for
// tests, and for the driver when it starts.
void resetConsoleInput();

}  // namespace zap

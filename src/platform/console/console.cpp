#include "platform/console/console.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>

namespace zap {

namespace {

TextScreen theScreen;
ConsoleDriver* activeDriver = nullptr;
PicturePresenter* activePicture = nullptr;

// getChar hands out a key without a character in two calls: 0, then the scan code.
int pendingScanCode = -1;
// What readWord's last line still holds after the word it returned.
std::string unreadLine;
// Keys that keyReady has already taken from the driver.
std::deque<KeyWord> polledKeys;

std::chrono::steady_clock::time_point lastPresent{};
constexpr auto KEY_READY_PRESENT_INTERVAL = std::chrono::milliseconds(20);

ConsoleDriver& driver() {
    if (activeDriver == nullptr) throw ConsoleClosed();
    return *activeDriver;
}

KeyWord waitForKey() {
    if (!polledKeys.empty()) {
        const KeyWord key = polledKeys.front();
        polledKeys.pop_front();
        return key;
    }
    presentConsole();
    return *driver().nextKey(true);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool takeWord(std::span<char, WORD_BUFFER_SIZE> buffer) {
    std::size_t start = 0;
    while (start < unreadLine.size() && isBlank(unreadLine[start])) ++start;
    if (start == unreadLine.size()) {
        unreadLine.clear();
        return false;
    }
    std::size_t end = start;
    while (end < unreadLine.size() && !isBlank(unreadLine[end])) ++end;
    const std::size_t length = std::min(end - start, WORD_BUFFER_SIZE - 1);
    unreadLine.copy(buffer.data(), length, start);
    buffer[length] = '\0';
    unreadLine.erase(0, end);
    return true;
}

void eraseLastEcho() {
    TextScreen& s = theScreen;
    int column = s.cursorColumn();
    int row = s.cursorRow();
    if (column > 1) {
        --column;
    } else if (row > 1) {
        --row;
        column = TextScreen::COLUMNS;
    }
    s.moveCursor(column, row);
    s.write(' ');
    s.moveCursor(column, row);
}

// One edited, echoed line, ended by Enter.
std::string readLine() {
    std::string line;
    for (;;) {
        const KeyWord key = readKey();
        const unsigned char c = static_cast<unsigned char>(key & 0xFF);
        if (c == '\r') {
            theScreen.write('\n');
            return line;
        }
        if (c == '\b' || c == 0x7F) {
            if (!line.empty()) {
                line.pop_back();
                eraseLastEcho();
            }
            continue;
        }
        if (c < 0x20 || c >= 0x7F) continue;
        // The line never grows past what the word buffer can hold.
        if (line.size() >= WORD_BUFFER_SIZE - 1) continue;
        line += static_cast<char>(c);
        theScreen.write(static_cast<char>(c));
    }
}

}  // namespace

void clearScreen() { theScreen.clear(); }

void moveCursor(int column, int row) { theScreen.moveCursor(column, row); }

void printFormatted(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    theScreen.write(text);
}

char* formatText(std::span<char> buffer, const char* format, ...) {
    if (buffer.empty()) return buffer.data();
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    return buffer.data();
}

void putChar(char c) { theScreen.write(c); }

KeyWord readKey() { return waitForKey(); }

int getChar() {
    if (pendingScanCode >= 0) {
        const int code = pendingScanCode;
        pendingScanCode = -1;
        return code;
    }
    const KeyWord key = waitForKey();
    const int c = key & 0xFF;
    if (c == 0) pendingScanCode = key >> 8;
    return c;
}

void waitForAnyKey() {
    if (getChar() == 0) getChar();
}

bool keyReady() {
    if (pendingScanCode >= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPresent >= KEY_READY_PRESENT_INTERVAL) presentConsole();
    if (!polledKeys.empty()) return true;
    if (const auto key = driver().nextKey(false)) {
        polledKeys.push_back(*key);
        return true;
    }
    return false;
}

void readWord(std::span<char, WORD_BUFFER_SIZE> buffer) {
    while (!takeWord(buffer)) unreadLine = readLine();
}

void setConsoleDriver(ConsoleDriver* d) { activeDriver = d; }
ConsoleDriver* consoleDriver() { return activeDriver; }
TextScreen& textScreen() { return theScreen; }

void presentConsole() {
    lastPresent = std::chrono::steady_clock::now();
    if (activeDriver != nullptr) activeDriver->present(theScreen, activePicture);
}

void showPicture(PicturePresenter* presenter) { activePicture = presenter; }
PicturePresenter* shownPicture() { return activePicture; }

void resetConsoleInput() {
    pendingScanCode = -1;
    unreadLine.clear();
    polledKeys.clear();
}

}  // namespace zap

#include "platform/console/console.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/key_bindings.h"
#include "platform/console/key_help.h"
#include "platform/console/utf8_sequence.h"

namespace zap {

namespace {

TextScreen theScreen;
ConsoleDriver* activeDriver = nullptr;
PicturePresenter* activePicture = nullptr;

// getChar hands out a key without a character in two calls: 0, then the scan code.
int pendingScanCode = -1;
// What readWord's last line still holds after the word it returned.
std::string unreadLine;

// A key word from the driver, with its event when it is KEY_MOUSE.
struct Input {
    KeyWord key;
    std::optional<MouseEvent> mouse;
};
// Keys that keyReady has already taken from the driver.
std::deque<Input> polledKeys;

// Whether the terminal is reporting the mouse: only while a screen waits
// with readKeyOrMouse, so that everywhere else the terminal's own mouse
// (selecting text) works as usual.
bool mouseReporting = false;
MouseEvent lastMouse;

std::chrono::steady_clock::time_point lastPresent{};
constexpr auto KEY_READY_PRESENT_INTERVAL = std::chrono::milliseconds(20);

ConsoleDriver& driver() {
    if (activeDriver == nullptr) throw ConsoleClosed();
    return *activeDriver;
}

void reportMouse(bool on) {
    if (on == mouseReporting) return;
    mouseReporting = on;
    driver().reportMouse(on);
}

// Every KEY_MOUSE takes its event from the driver at once, so the two stay paired.
std::optional<Input> fromDriver(bool wait) {
    const std::optional<KeyWord> key = driver().nextKey(wait);
    if (!key) return std::nullopt;
    Input input{*key, std::nullopt};
    if (*key == KEY_MOUSE) input.mouse = driver().takeMouseEvent();
    return input;
}

Input waitForInput() {
    if (!polledKeys.empty()) {
        const Input input = polledKeys.front();
        polledKeys.pop_front();
        return input;
    }
    presentConsole();
    return *fromDriver(true);
}

// A key; mouse reports, should any still come, are no key.
KeyWord waitForKey() {
    reportMouse(false);
    for (;;) {
        const Input input = waitForInput();
        if (input.key != KEY_MOUSE) return input.key;
    }
}

// A character typed beyond ASCII comes as one key word per UTF-8 byte.
// Screens other than the name prompt see it as one key, its first byte:
// the rest, queued with it, go with it.
void dropRestOfCharacter(KeyWord first) {
    if ((first >> 8) != 0) return;
    const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(first & 0xFF));
    for (std::size_t i = 1; i < length; ++i) {
        std::optional<Input> next;
        if (!polledKeys.empty()) next = polledKeys.front();
        else if ((next = fromDriver(false))) polledKeys.push_back(*next);
        if (!next || (next->key >> 8) != 0 || !isUtf8Continuation(static_cast<unsigned char>(next->key & 0xFF))) return;
        polledKeys.pop_front();
    }
}

KeyWord waitForCharacterKey() {
    const KeyWord key = waitForKey();
    dropRestOfCharacter(key);
    return key;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Moves the first word of line into buffer; false when it holds none.
bool takeWord(std::string& line, std::span<char, WORD_BUFFER_SIZE> buffer) {
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size()) {
        line.clear();
        return false;
    }
    std::size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    const std::size_t length = std::min(end - start, WORD_BUFFER_SIZE - 1);
    line.copy(buffer.data(), length, start);
    buffer[length] = '\0';
    line.erase(0, end);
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

// The line being typed, kept as the characters that were echoed: a
// character is one byte, or the bytes of one UTF-8 sequence, so Backspace
// takes back exactly what one cell shows.
class TypedLine {
public:
    // A byte as typed; bytes of a UTF-8 sequence wait until it is whole.
    void type(unsigned char byte) {
        if (isUtf8Continuation(byte) && !partial_.empty()) {
            partial_ += static_cast<char>(byte);
            if (partial_.size() == utf8SequenceLength(static_cast<unsigned char>(partial_[0]))) finishPartial();
            return;
        }
        abandonPartial();
        if (utf8SequenceLength(byte) > 1) partial_ = static_cast<char>(byte);
        else add(std::string(1, static_cast<char>(byte)));
    }
    void eraseLast() {
        // A character not whole yet has not been echoed: it is the one to go.
        if (!partial_.empty()) {
            partial_.clear();
            return;
        }
        if (lengths_.empty()) return;
        bytes_.resize(bytes_.size() - lengths_.back());
        lengths_.pop_back();
        eraseLastEcho();
    }
    std::string finish() {
        abandonPartial();
        return bytes_;
    }
    bool empty() const { return bytes_.empty() && partial_.empty(); }

private:
    void finishPartial() {
        std::string character;
        character.swap(partial_);
        if (decodeUtf8(character)) add(character);
        else for (char byte : character) add(std::string(1, byte));
    }
    // A sequence broken off: its bytes count one by one.
    void abandonPartial() {
        std::string bytes;
        bytes.swap(partial_);
        for (char byte : bytes) add(std::string(1, byte));
    }
    void add(const std::string& character) {
        // The line never grows past what the word buffer can hold, and a
        // character goes in whole or not at all.
        if (bytes_.size() + character.size() > WORD_BUFFER_SIZE - 1) return;
        bytes_ += character;
        lengths_.push_back(character.size());
        if (character.size() == 1) theScreen.write(character[0]);
        else theScreen.writeCharacter(character);
    }

    std::string bytes_;
    std::vector<std::size_t> lengths_;
    std::string partial_;
};

enum class LineEnd { Enter, EscapeToo };

enum class LineKey { Take, GiveUp, Erase, Help };
constexpr std::array<KeyBinding<LineKey>, 5> LINE_KEYS{{
    {KeyMatch::Character, '\r', LineKey::Take, "take what is typed"},
    {KeyMatch::Character, 0x1B, LineKey::GiveUp, "give the prompt up"},
    {KeyMatch::Character, '\b', LineKey::Erase, "take the last character back"},
    {KeyMatch::Character, 0x7F, LineKey::Erase, "take the last character back"},
    {KeyMatch::Character, '?', LineKey::Help, "these keys, on an empty line (after a character it is typed)"},
}};

void showLineHelp(LineEnd end, std::string_view title) {
    std::vector<KeyBinding<LineKey>> keys;
    for (const KeyBinding<LineKey>& row : LINE_KEYS)
        if (row.action != LineKey::GiveUp || end == LineEnd::EscapeToo) keys.push_back(row);
    const std::vector<HelpLine> lines = keyHelpOf(keys);
    showKeyHelp(title, lines);
}

// One edited, echoed line, ended by Enter, or given up by Esc (nothing) where
// the caller lets it. With a help title, ? on an empty line shows the keys.
std::optional<std::string> readLine(LineEnd end = LineEnd::Enter, std::string_view helpTitle = {}) {
    TypedLine line;
    for (;;) {
        const KeyWord key = waitForKey();
        const unsigned char c = static_cast<unsigned char>(key & 0xFF);
        const KeyBinding<LineKey>* entry = findKeyBinding(LINE_KEYS, key);
        switch (entry != nullptr ? entry->action : LineKey::Help) {
            case LineKey::Take: {
                std::string text = line.finish();
                theScreen.write('\n');
                return text;
            }
            case LineKey::GiveUp:
                if (end != LineEnd::EscapeToo) continue;
                theScreen.write('\n');
                return std::nullopt;
            case LineKey::Erase: line.eraseLast(); continue;
            case LineKey::Help:
                if (entry == nullptr || helpTitle.empty() || !line.empty()) break;
                showLineHelp(end, helpTitle);
                continue;
        }
        // Bytes from 0x80 up come only from characters typed beyond ASCII.
        if (c < 0x20 || c == 0x7F) continue;
        line.type(c);
    }
}

}  // namespace

void clearScreen() { theScreen.clear(activeDriver != nullptr ? activeDriver->textRows() : TextScreen::ROWS); }

int screenRows() { return theScreen.rows(); }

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

KeyWord readKey() { return waitForCharacterKey(); }

KeyWord readKeyOrMouse() {
    reportMouse(true);
    for (;;) {
        const Input input = waitForInput();
        if (input.key != KEY_MOUSE) {
            dropRestOfCharacter(input.key);
            return input.key;
        }
        if (input.mouse) {
            lastMouse = *input.mouse;
            return KEY_MOUSE;
        }
    }
}

const MouseEvent& mouseEvent() { return lastMouse; }

int getChar() {
    if (pendingScanCode >= 0) {
        const int code = pendingScanCode;
        pendingScanCode = -1;
        return code;
    }
    const KeyWord key = waitForCharacterKey();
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
    while (!polledKeys.empty() && polledKeys.front().key == KEY_MOUSE) polledKeys.pop_front();
    if (!polledKeys.empty()) return true;
    // A mouse report that comes after all is no key.
    while (const std::optional<Input> input = fromDriver(false)) {
        if (input->key == KEY_MOUSE) continue;
        polledKeys.push_back(*input);
        return true;
    }
    return false;
}

void readWord(std::span<char, WORD_BUFFER_SIZE> buffer) {
    while (!takeWord(unreadLine, buffer)) unreadLine = *readLine();
}

bool readLineWord(std::span<char, WORD_BUFFER_SIZE> buffer, std::string_view helpTitle) {
    for (;;) {
        std::optional<std::string> line = readLine(LineEnd::EscapeToo, helpTitle);
        if (!line) {
            buffer[0] = '\0';
            return false;
        }
        if (takeWord(*line, buffer)) return true;
    }
}

void setConsoleDriver(ConsoleDriver* d) {
    activeDriver = d;
    mouseReporting = false;
}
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
    lastMouse = MouseEvent{};
    unreadLine.clear();
    polledKeys.clear();
}

}  // namespace zap

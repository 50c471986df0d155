#pragma once

#include <cstdint>

namespace zap {

// A BIOS keyboard word: scan code in the high byte, character in the low byte.
using KeyWord = std::uint16_t;

inline constexpr KeyWord KEY_F1 = 0x3B00;
inline constexpr KeyWord KEY_F2 = 0x3C00;
inline constexpr KeyWord KEY_F3 = 0x3D00;
inline constexpr KeyWord KEY_F4 = 0x3E00;
inline constexpr KeyWord KEY_F5 = 0x3F00;
inline constexpr KeyWord KEY_F6 = 0x4000;
inline constexpr KeyWord KEY_F7 = 0x4100;
inline constexpr KeyWord KEY_F8 = 0x4200;
inline constexpr KeyWord KEY_F9 = 0x4300;
inline constexpr KeyWord KEY_F10 = 0x4400;
inline constexpr KeyWord KEY_SHIFT_F1 = 0x5400;
inline constexpr KeyWord KEY_CTRL_F1 = 0x5E00;
inline constexpr KeyWord KEY_ALT_F1 = 0x6800;
inline constexpr KeyWord KEY_HOME = 0x4700;
inline constexpr KeyWord KEY_UP = 0x4800;
inline constexpr KeyWord KEY_PGUP = 0x4900;
inline constexpr KeyWord KEY_LEFT = 0x4B00;
inline constexpr KeyWord KEY_KEYPAD5 = 0x4C00;
inline constexpr KeyWord KEY_RIGHT = 0x4D00;
inline constexpr KeyWord KEY_END = 0x4F00;
inline constexpr KeyWord KEY_DOWN = 0x5000;
inline constexpr KeyWord KEY_PGDN = 0x5100;
inline constexpr KeyWord KEY_ENTER = 0x1C0D;
inline constexpr KeyWord KEY_ESC = 0x011B;
inline constexpr KeyWord KEY_BACKSPACE = 0x0E08;
inline constexpr KeyWord KEY_TAB = 0x0F09;
inline constexpr KeyWord KEY_CTRL_C = 0x2E03;
// A mouse report in the key stream: no key of the PC has this scan code.
inline constexpr KeyWord KEY_MOUSE = 0xFF00;

// The scan code alone: keys are matched on it where the keypad's digits
// with Num Lock (the same scan code, a digit as character) must act alike.
constexpr std::uint8_t scanCodeOf(KeyWord key) { return static_cast<std::uint8_t>(key >> 8); }
constexpr unsigned characterOf(KeyWord key) { return key & 0x00FFu; }

// Function key n (1..10) with modifiers, as the BIOS reports them.
constexpr KeyWord functionKey(int n, bool shift = false, bool ctrl = false, bool alt = false) {
    int base = 0x3B;  // F1..F10 0x3B..0x44
    if (alt) base = 0x68;
    else if (ctrl) base = 0x5E;
    else if (shift) base = 0x54;
    return static_cast<KeyWord>((base + n - 1) << 8);
}

// PC scan code (US layout) of the key that types this character; 0 if none.
std::uint8_t scanCodeForChar(unsigned char c);

// The key word a typed character gives: its scan code high, the character low.
inline KeyWord keyWordForChar(unsigned char c) {
    return static_cast<KeyWord>((scanCodeForChar(c) << 8) | c);
}

// Alt+letter: no character, the letter's scan code.
inline KeyWord altKeyWord(unsigned char letter) {
    return static_cast<KeyWord>(scanCodeForChar(letter) << 8);
}

}  // namespace zap

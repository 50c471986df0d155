#pragma once

#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/console/key_words.h"

namespace zap {

// How a key of a table is recognised.
enum class KeyMatch {
    Character,     // the character, from whichever key (the keypad's - and + too)
    Letter,        // the letter in either case
    TypedLetter,   // the letter in either case, typed on its own key
    MainKeyboard,  // the character as the main keyboard types it (scan code and character)
    Word,          // the whole key word
    ScanCode,      // the scan code alone, whatever the character (Num Lock)
    Any,           // every key the rows before it left
};

// One key of a screen's table: how it is recognised, what it does, and the
// screen's help line for it, so the help shows what the table handles. A
// row whose help is the one before's shares its line ("+ =", "0..9").
template <typename Action>
struct KeyBinding {
    KeyMatch match;
    KeyWord key;  // a character for Character, Letter, TypedLetter and MainKeyboard
    Action action;
    const char* help;
};

bool keyMatches(KeyMatch match, KeyWord bound, KeyWord key);

// The first row of a table (an array or span of KeyBinding) that the key
// matches, or null.
template <typename Table>
auto findKeyBinding(const Table& keys, KeyWord key) -> decltype(&*std::begin(keys)) {
    for (const auto& entry : keys)
        if (keyMatches(entry.match, entry.key, key)) return &entry;
    return nullptr;
}

// The key as help names it: "F1", "Left", "keypad 5", "S", "Esc".
std::string keyName(KeyMatch match, KeyWord key);

// One line of a screen's help.
struct HelpLine {
    std::string keys;
    std::string help;
    bool operator==(const HelpLine&) const = default;
};

// Adds a line for each run of rows with the same help; a run of three or
// more one-character keys in a row of the alphabet is "first..last".
void appendHelpLines(std::vector<HelpLine>& lines, std::span<const std::string> names, std::span<const char* const> helps);

// A table's lines.
template <typename Table>
void appendKeyHelp(std::vector<HelpLine>& lines, const Table& keys) {
    std::vector<std::string> names;
    std::vector<const char*> helps;
    for (const auto& entry : keys) {
        names.push_back(keyName(entry.match, entry.key));
        helps.push_back(entry.help);
    }
    appendHelpLines(lines, names, helps);
}

template <typename Table>
std::vector<HelpLine> keyHelpOf(const Table& keys) {
    std::vector<HelpLine> lines;
    appendKeyHelp(lines, keys);
    return lines;
}

}  // namespace zap

#pragma once

#include <optional>
#include <span>

#include "platform/console/key_words.h"

namespace zap {

inline constexpr KeyWord KEY_DELETE = 0x5300;

// What a view's keys beyond paging ask for.
enum class ViewAction {
    ZoomIn,
    ZoomOut,
    SetMarker,
    ClearMarker,
    SelectChannel0,
    SelectChannel1,
    SelectChannel2,
    SelectChannel3,
    SelectChannel4,
    SelectChannel5,
    SelectChannel6,
    SelectChannel7,
    SelectChannel8,
    SelectChannel9,
    NextChannel,
    PreviousChange,
    NextChange,
    FindNext,
    GoTo,
    // Repeat mode's own.
    Freeze,
    ShowPrevious,
    StopOnText,
    StopOnChange,
};

constexpr std::optional<int> selectedChannelOf(ViewAction action) {
    const int n = static_cast<int>(action) - static_cast<int>(ViewAction::SelectChannel0);
    if (n < 0 || n > 9) return std::nullopt;
    return n;
}

// How a key of a table is recognised.
enum class KeyMatch {
    Character,     // the character, from whichever key (the keypad's - and + too)
    Letter,        // the letter in either case
    MainKeyboard,  // the character as the main keyboard types it (scan code and character)
    Word,          // the whole key word
    ScanCode,      // the scan code alone, whatever the character (Num Lock)
};

struct ActionKey {
    KeyMatch match;
    KeyWord key;  // a character for Character, Letter and MainKeyboard
    ViewAction action;
};

bool keyMatches(const ActionKey& entry, KeyWord key);
// The first entry that the key matches, or null.
const ActionKey* findActionKey(std::span<const ActionKey> keys, KeyWord key);

}  // namespace zap

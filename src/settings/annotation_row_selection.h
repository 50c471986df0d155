#pragma once

#include <array>

#include "model/annotation_row_choice.h"
#include "platform/console/key_bindings.h"

namespace zap {

enum class RowChoiceKey { Up, Down, MoveUp, MoveDown, ShowOrHide, Take, Leave, Help };

inline constexpr std::array<KeyBinding<RowChoiceKey>, 8> ROW_CHOICE_KEYS{{
    {KeyMatch::ScanCode, KEY_UP, RowChoiceKey::Up, "the row above"},
    {KeyMatch::ScanCode, KEY_DOWN, RowChoiceKey::Down, "the row below"},
    {KeyMatch::ScanCode, KEY_PGUP, RowChoiceKey::MoveUp, "move the row up: shown earlier"},
    {KeyMatch::ScanCode, KEY_PGDN, RowChoiceKey::MoveDown, "move the row down: shown later"},
    {KeyMatch::Character, ' ', RowChoiceKey::ShowOrHide, "show or hide the row"},
    {KeyMatch::Character, characterOf(KEY_ENTER), RowChoiceKey::Take, "take the choice"},
    {KeyMatch::Character, characterOf(KEY_ESC), RowChoiceKey::Leave, "leave the rows as they were"},
    {KeyMatch::Character, '?', RowChoiceKey::Help, "these keys"},
}};

// The annotation rows of the last decode, to show or hide and to order;
// true when Enter took a new choice, false on Esc.
bool chooseAnnotationRows(AnnotationRowChoices& choice);

}  // namespace zap

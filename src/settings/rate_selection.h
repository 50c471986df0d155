#pragma once

#include <array>

#include "model/input_choice.h"
#include "platform/console/key_bindings.h"

namespace zap {

enum class RateKey { Up, Down, PageUp, PageDown, Take, Leave, Help };
inline constexpr std::array<KeyBinding<RateKey>, 7> RATE_KEYS{{
    {KeyMatch::Word, KEY_UP, RateKey::Up, "the rate above"},
    {KeyMatch::Word, KEY_DOWN, RateKey::Down, "the rate below"},
    {KeyMatch::Word, KEY_PGUP, RateKey::PageUp, "a page of rates up"},
    {KeyMatch::Word, KEY_PGDN, RateKey::PageDown, "a page of rates down"},
    {KeyMatch::Word, KEY_ENTER, RateKey::Take, "take the rate"},
    {KeyMatch::Word, KEY_ESC, RateKey::Leave, "leave the rate as it was"},
    {KeyMatch::Character, '?', RateKey::Help, "these keys"},
}};

// F3 for an input that streams: the device's own rates, one a line, Up and
// Down (PgUp, PgDn) to choose, Enter takes, Esc leaves the rate as it was.
// Returns whether it changed. A choice without a list says how to set a
// rate instead.
bool selectStreamRate(InputChoice& choice);

}  // namespace zap

#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "model/capture_settings.h"
#include "platform/console/key_bindings.h"

namespace zap {

// F1..F5 choose clock codes 7..3, fastest first, on the scan code alone
// (Shift and the rest give other codes); ? shows them. Nothing else is
// taken: the screen is left only with a choice.
inline constexpr std::int16_t CLOCK_HELP = 0;
inline constexpr std::array<KeyBinding<std::int16_t>, 6> CLOCK_KEYS{{
    {KeyMatch::ScanCode, KEY_F1, 7, "the fastest clock"},
    {KeyMatch::ScanCode, KEY_F2, 6, "half as fast"},
    {KeyMatch::ScanCode, KEY_F3, 5, "a quarter"},
    {KeyMatch::ScanCode, KEY_F4, 4, "an eighth"},
    {KeyMatch::ScanCode, KEY_F5, 3, "a sixteenth: the slowest"},
    {KeyMatch::Character, '?', CLOCK_HELP, "these keys"},
}};

// F3: chooses one of the five sampling clocks with F1..F5. A capture the
// timer made takes the new clock's period, so its times follow the choice.
void selectClock(CaptureSettings& settings, Capture& capture);

}  // namespace zap

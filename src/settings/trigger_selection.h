#pragma once

#include "model/capture_settings.h"

namespace zap {

// F1: edits the low bytes of the trigger pattern and don't-care words bit by bit.
// P on a channel's place asks for a pulse-width trigger on that channel,
// and % (with a share to edit) for the pre-trigger share; a pulse or a
// share other than the default shows under the pattern.
void editTrigger(CaptureSettings& settings, int* pretriggerPercent = nullptr);
// The same for an input of channelCount channels (1..16): one place a
// channel, R and F on each.
void editChannelTrigger(CaptureSettings& settings, int channelCount, int* pretriggerPercent = nullptr);

// The keys the trigger screen takes beyond the pattern's.
enum class TriggerScreenAction { PulseWidth, PretriggerShare };
struct TriggerScreenKey {
    char key;  // a letter in either case, or a character
    TriggerScreenAction action;
    const char* help;
};
inline constexpr TriggerScreenKey TRIGGER_SCREEN_KEYS[] = {
    {'P', TriggerScreenAction::PulseWidth, "a pulse-width trigger on the channel under the cursor"},
    {'%', TriggerScreenAction::PretriggerShare, "the share of the capture before the trigger"},
};

}  // namespace zap

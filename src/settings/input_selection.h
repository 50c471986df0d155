#pragma once

#include "model/capture_settings.h"
#include "model/input_choice.h"

namespace zap {

// I: lists every input found (the ports and their state, the simulator,
// the devices a libsigrok scan finds, with a progress line while it
// scans) and takes the one chosen; for an input that streams, its
// settings screen first. The choice is remembered in the input state
// file. Returns whether the choice changed; Esc leaves it as it was.
bool selectInput(InputChoice& choice, CaptureSettings& settings);

// The settings screen of an input that streams: rate (Left and Right step
// through the device's own list), depth in samples or as a time,
// pre-trigger share, channel names. Enter takes them when each is valid,
// Esc leaves choice as it was. Returns whether they were taken.
bool editStreamSettings(InputChoice& choice);

// The trigger words made ready for an input of this many channels: the
// port keeps its eight places and edges on its five channels only; a
// device's channels above the port's eight start as X.
void fitTriggerToInput(CaptureSettings& settings, bool streams, int channelCount);

}  // namespace zap

#pragma once

#include <cstdint>

#include "model/capture.h"
#include "model/pulse_trigger.h"
#include "model/time_base.h"

namespace zap {

// What the menu sets for the next capture, and what a data file keeps in
// its header beside the samples: the trigger (1 bits and X bits as the
// trigger screen shows them, and the channels that trigger on an edge, the
// level words then holding the level after the edge), the hold figure of
// the F2 line (the samples the trigger's conditions must hold for), a
// pulse-width trigger, and the clock (code and rate figure).
struct CaptureSettings {
    float clockRate = 0.0f;
    std::int16_t clockSelect = 0;
    std::uint16_t triggerPattern = 0;
    std::uint16_t triggerDontCare = 0;
    std::int16_t triggerHoldClocks = 0;
    std::uint16_t triggerRising = 0;
    std::uint16_t triggerFalling = 0;
    PulseTrigger pulse;

    bool operator==(const CaptureSettings&) const = default;
};

// The time base of a capture the timer makes at these settings.
inline TimeBase timerTimeBaseOf(const CaptureSettings& settings) {
    return TimeBase::ofTimer(settings.clockRate, settings.clockSelect);
}

// Brings a timer capture's period up to date with the settings' clock.
inline void updateSamplePeriod(const CaptureSettings& settings, Capture& capture) {
    capture.timeBase = timerTimeBaseOf(settings);
}

}  // namespace zap

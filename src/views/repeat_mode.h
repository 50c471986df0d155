#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/analyzer_state.h"
#include "model/annotation.h"
#include "model/capture.h"
#include "model/channel_names.h"
#include "views/protocol_decoding.h"
#include "views/view_action_keys.h"

namespace zap {

// Repeat mode (R on the main menu): captures with the menu's settings
// again and again, each shown in the timing view (the picture W chose)
// as it comes, the zoom, the cursor's and marker's places from the
// trigger, the selected channel and the decoders kept, until Esc. The
// view's keys work as in F6; these are its own.
inline constexpr std::array<ActionKey, 5> REPEAT_ACTION_KEYS{{
    {KeyMatch::Character, ' ', ViewAction::Freeze, "freeze the picture (capturing goes on) and back"},
    {KeyMatch::Letter, 'P', ViewAction::ShowPrevious, "the capture before the latest, and back"},
    {KeyMatch::Letter, 'T', ViewAction::StopOnText, "stop on a capture whose annotations hold a text"},
    {KeyMatch::Letter, 'C', ViewAction::StopOnChange, "stop on a capture that changes chosen channels"},
    {KeyMatch::Character, '?', ViewAction::Help, "these keys"},
}};

// What ends the re-arming besides Esc: a capture whose annotations hold a
// text (as the A search finds it), or one that differs from the capture
// before it on these channels. The capture that met it stays shown.
struct RepeatStop {
    std::string annotationText;
    std::uint16_t changedChannels = 0;
    bool any() const { return !annotationText.empty() || changedChannels != 0; }
};

// Whether a capture meets the stop; previous is the capture before it.
bool repeatStopMet(const RepeatStop& stop, const Capture& capture, const Capture* previous, const Annotations& annotations);

// "0,2-4" as channels 0, 2, 3 and 4; nothing for a text that is not such
// a list of channels below channelCount.
std::optional<std::uint16_t> parseChannelList(const std::string& text, int channelCount);
std::string channelListText(std::uint16_t channels);

// The line repeat mode keeps on the picture.
struct RepeatLine {
    int captures = 0;
    // The number of the capture on screen when it is not the latest.
    std::optional<int> shown;
    std::optional<double> secondsSinceTrigger;
    bool waiting = false;
    bool frozen = false;
    bool matched = false;
    RepeatStop stop;
    // Why capturing stopped, raw.
    std::string problem;
};
// "REPEAT  CAPTURE 7  LAST TRIGGER 1.2 s AGO  WAITING", at most 80 characters.
std::string repeatLineText(const RepeatLine& line);

// How a run of repeat mode went; the redraw figures are from each
// capture's run returning to its picture handed to the terminal.
struct RepeatReport {
    int captures = 0;
    bool matched = false;
    std::int64_t lastRedrawNs = 0;
    std::int64_t worstRedrawNs = 0;
    std::string line;
};
// Told after each capture is taken and shown (tests and benchmarks).
using RepeatObserver = std::function<void(const RepeatReport& report, const Capture& latest)>;

// Runs repeat mode from the state's capture on the state's input and
// settings. The capture on screen when it ends becomes the state's.
// namesOf gives a capture's channel names for the picture.
RepeatReport runRepeatMode(AnalyzerState& state, const std::function<ChannelNames(const Capture&)>& namesOf,
                           ProtocolDecoding* decoding, RepeatStop stop = {}, const RepeatObserver& observer = {});

}  // namespace zap

#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/console/key_bindings.h"
#include "platform/console/mouse_event.h"

namespace zap {

// What a screen that takes the mouse does with it, told apart as a user
// tells it: a click, the marker's drag (the right button, or the left with
// Shift, pressed or moved), the wheel either way.
enum class MouseGesture { Click, MarkerDrag, WheelUp, WheelDown, Other };

MouseGesture gestureOf(const MouseEvent& event);
const char* gestureName(MouseGesture gesture);

// A row of a screen's mouse table, with its help line as a key's has.
template <typename Action>
struct MouseBinding {
    MouseGesture gesture;
    Action action;
    const char* help;
};

template <typename Table>
auto findMouseBinding(const Table& table, const MouseEvent& event) -> decltype(&*std::begin(table)) {
    const MouseGesture gesture = gestureOf(event);
    for (const auto& entry : table)
        if (entry.gesture == gesture) return &entry;
    return nullptr;
}

template <typename Table>
void appendMouseHelp(std::vector<HelpLine>& lines, const Table& table) {
    std::vector<std::string> names;
    std::vector<const char*> helps;
    for (const auto& entry : table) {
        names.push_back(gestureName(entry.gesture));
        helps.push_back(entry.help);
    }
    appendHelpLines(lines, names, helps);
}

}  // namespace zap

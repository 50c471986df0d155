#pragma once

namespace zap {

// A mouse report from a terminal that sends them, in cells counted from 1:
// a button pressed, moved while held, or let go, or the wheel turned.
struct MouseEvent {
    enum class Kind { Press, Drag, Release, WheelUp, WheelDown };
    enum class Button { Left, Middle, Right, None };

    Kind kind = Kind::Press;
    Button button = Button::Left;
    int column = 1;
    int row = 1;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;

    bool operator==(const MouseEvent&) const = default;
};

}  // namespace zap

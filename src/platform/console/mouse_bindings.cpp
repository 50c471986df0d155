/*
 * Reduces a mouse event to the one gesture that binding tables are matched on, and names each
 * gesture for the help lines.
 */
#include "platform/console/mouse_bindings.h"

namespace zap {

MouseGesture gestureOf(const MouseEvent& event) {
    using Kind = MouseEvent::Kind;
    using Button = MouseEvent::Button;
    switch (event.kind) {
        case Kind::WheelUp: return MouseGesture::WheelUp;
        case Kind::WheelDown: return MouseGesture::WheelDown;
        case Kind::Press:
        case Kind::Drag:
            // Tested before the click, so a left press with Shift is the marker's and not a click.
            if (event.button == Button::Right || (event.button == Button::Left && event.shift)) return MouseGesture::MarkerDrag;
            if (event.button == Button::Left && event.kind == Kind::Press) return MouseGesture::Click;
            // A left drag without Shift ends here, as do presses and drags of the middle button.
            return MouseGesture::Other;
        case Kind::Release: break;
    }
    return MouseGesture::Other;
}

const char* gestureName(MouseGesture gesture) {
    switch (gesture) {
        case MouseGesture::Click: return "mouse click";
        case MouseGesture::MarkerDrag: return "right or Shift drag";
        case MouseGesture::WheelUp: return "wheel up";
        case MouseGesture::WheelDown: return "wheel down";
        case MouseGesture::Other: break;
    }
    return "mouse";
}

}  // namespace zap

/*
 * Follows a mouse action from the terminal's bytes to the gesture a user means. KeyDecoder puts a
 * KEY_MOUSE word among the keys to mark the place of each event and keeps the event itself for
 * takeMouseEvent(). gestureOf() then sorts events by kind, button and Shift.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/console/mouse_bindings.h"

namespace zap {
namespace {

using Kind = MouseEvent::Kind;
using Button = MouseEvent::Button;

// Columns and rows count from 1, as in the terminal's reports.
MouseEvent event(Kind kind, Button button, int column, int row, bool shift = false) {
    MouseEvent e;
    e.kind = kind;
    e.button = button;
    e.column = column;
    e.row = row;
    e.shift = shift;
    return e;
}

// The reports a terminal sends once SGR mouse mode is on, each one key
// word (KEY_MOUSE) with its event, keys around them untouched.
TEST(MouseReports, SgrReportsBecomeMouseEventsBetweenTheKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<KeyWord> keys;
        std::vector<MouseEvent> events;
    } const cases[] = {
        {"left press and release", "\033[<0;12;5M\033[<0;12;5m", {KEY_MOUSE, KEY_MOUSE},
         {event(Kind::Press, Button::Left, 12, 5), event(Kind::Release, Button::Left, 12, 5)}},
        {"right drag", "\033[<2;3;4M\033[<34;9;4M", {KEY_MOUSE, KEY_MOUSE},
         {event(Kind::Press, Button::Right, 3, 4), event(Kind::Drag, Button::Right, 9, 4)}},
        {"shift left", "\033[<4;200;60M", {KEY_MOUSE}, {event(Kind::Press, Button::Left, 200, 60, true)}},
        {"wheel", "\033[<64;1;1M\033[<65;80;25M", {KEY_MOUSE, KEY_MOUSE},
         {event(Kind::WheelUp, Button::None, 1, 1), event(Kind::WheelDown, Button::None, 80, 25)}},
        {"keys around a report", "a\033[<0;1;2Mb", {0x1E61, KEY_MOUSE, 0x3062}, {event(Kind::Press, Button::Left, 1, 2)}},
        // Wheels sideways and a report at column 0 are no event of ours: no key either.
        {"sideways wheel", "\033[<66;5;5M", {}, {}},
        {"column 0", "\033[<0;0;5M", {}, {}},
        // The older X10 form: 32 more than button, column and row.
        {"X10 press", std::string("\033[M") + char(32) + char(32 + 7) + char(32 + 3), {KEY_MOUSE},
         {event(Kind::Press, Button::Left, 7, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        std::vector<KeyWord> keys;
        decoder.feed(c.bytes, keys);
        decoder.flush(keys);
        EXPECT_EQ(keys, c.keys);
        // Events are taken until none is left, so their number has to match the KEY_MOUSE words; a
        // surplus event would go with the wrong key later.
        std::vector<MouseEvent> events;
        while (const std::optional<MouseEvent> e = decoder.takeMouseEvent()) events.push_back(*e);
        EXPECT_EQ(events, c.events);
    }
}

TEST(MouseReports, AReportSplitAcrossReadsWaitsForItsEnd) {
    KeyDecoder decoder;
    std::vector<KeyWord> keys;
    // The cut falls inside the column number: "4" and "0" must join to 40, so the digits read so
    // far have to survive between reads.
    decoder.feed("\033[<0;4", keys);
    EXPECT_TRUE(keys.empty());
    decoder.feed("0;7M", keys);
    EXPECT_EQ(keys, std::vector<KeyWord>{KEY_MOUSE});
    EXPECT_EQ(decoder.takeMouseEvent(), event(Kind::Press, Button::Left, 40, 7));
}

TEST(MouseGestures, AsAUserTellsThemApart) {
    struct Case {
        MouseEvent event;
        MouseGesture gesture;
    } const cases[] = {
        {event(Kind::Press, Button::Left, 1, 1), MouseGesture::Click},
        {event(Kind::Drag, Button::Left, 1, 1), MouseGesture::Other},
        {event(Kind::Release, Button::Left, 1, 1), MouseGesture::Other},
        {event(Kind::Press, Button::Right, 1, 1), MouseGesture::MarkerDrag},
        {event(Kind::Drag, Button::Right, 1, 1), MouseGesture::MarkerDrag},
        {event(Kind::Press, Button::Left, 1, 1, true), MouseGesture::MarkerDrag},
        {event(Kind::Drag, Button::Left, 1, 1, true), MouseGesture::MarkerDrag},
        {event(Kind::Press, Button::Middle, 1, 1), MouseGesture::Other},
        {event(Kind::WheelUp, Button::None, 1, 1), MouseGesture::WheelUp},
        {event(Kind::WheelDown, Button::None, 1, 1), MouseGesture::WheelDown},
    };
    for (const Case& c : cases) EXPECT_EQ(gestureOf(c.event), c.gesture) << static_cast<int>(c.event.kind);
}

}  // namespace
}  // namespace zap

#include "platform/console/terminal_replies.h"

#include <array>
#include <charconv>

namespace zap {

namespace {

// Whether the parameters of a device attributes reply include 4, Sixel graphics.
bool listsSixel(std::string_view parameters) {
    while (!parameters.empty()) {
        const std::size_t end = parameters.find(';');
        // Whole parameters are compared, so "62;4;22" matches on the second pass while "64" does
        // not.
        if (parameters.substr(0, end) == "4") return true;
        if (end == std::string_view::npos) break;
        parameters.remove_prefix(end + 1);
    }
    return false;
}

// A decimal number, the whole text; from_chars refuses what does not fit an int.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "first;second" of two numbers.
std::optional<PixelSize> numberPair(std::string_view parameters, bool widthFirst) {
    const std::size_t split = parameters.find(';');
    if (split == std::string_view::npos) return std::nullopt;
    const auto first = number(parameters.substr(0, split));
    const auto second = number(parameters.substr(split + 1));
    if (!first || !second) return std::nullopt;
    return widthFirst ? PixelSize{*first, *second} : PixelSize{*second, *first};
}

void deviceAttributes(std::string_view rest, TerminalReport& report) {
    report.sixel = listsSixel(rest);
    ++report.deviceAttributesReplies;
}
void cellPixels(std::string_view rest, TerminalReport& report) {
    if (const auto size = numberPair(rest, false); size && plausibleCellPixels(*size)) report.cellPixels = size;
}
void windowPixels(std::string_view rest, TerminalReport& report) {
    if (const auto size = numberPair(rest, false); size && plausibleWindowPixels(*size)) report.windowPixels = size;
}
// Status 0 is success; the others (unknown item, error, failure) tell nothing.
void sixelLimit(std::string_view rest, TerminalReport& report) {
    if (!rest.starts_with("0;")) return;
    if (const auto size = numberPair(rest.substr(2), true); size && plausibleWindowPixels(*size))
        report.sixelLimit = size;
}

// SGR button numbers: the low two bits the button, 4 Shift, 8 Alt, 16
// Ctrl, 32 a move with the button held, 64 the wheel.
std::optional<MouseEvent> mouseEventOf(int code, int column, int row, bool released) {
    MouseEvent event;
    event.column = column;
    event.row = row;
    event.shift = (code & 4) != 0;
    event.alt = (code & 8) != 0;
    event.ctrl = (code & 16) != 0;
    const int button = code & 3;
    if ((code & 64) != 0) {
        // 66 and 67 are a wheel turned sideways, and above 127 further buttons: nothing we use.
        if (button > 1 || (code & 128) != 0) return std::nullopt;
        event.kind = button == 0 ? MouseEvent::Kind::WheelUp : MouseEvent::Kind::WheelDown;
        event.button = MouseEvent::Button::None;
        return event;
    }
    if ((code & 128) != 0) return std::nullopt;
    event.button = static_cast<MouseEvent::Button>(button);
    if ((code & 32) != 0) {
        // A move with no button held is asked for by no mode we turn on.
        if (button == 3) return std::nullopt;
        event.kind = MouseEvent::Kind::Drag;
    } else {
        event.kind = released || button == 3 ? MouseEvent::Kind::Release : MouseEvent::Kind::Press;
    }
    return event;
}

// "b;x;y" of CSI < ... M or m.
std::optional<MouseEvent> sgrMouse(std::string_view rest, bool released) {
    const std::size_t first = rest.find(';');
    if (first == std::string_view::npos) return std::nullopt;
    const auto code = number(rest.substr(0, first));
    const auto position = numberPair(rest.substr(first + 1), true);
    if (!code || !position || position->width < 1 || position->height < 1) return std::nullopt;
    return mouseEventOf(*code, position->width, position->height, released);
}

// What a complete reply tells: the report's part, or a mouse event.
struct Taken {
    std::optional<MouseEvent> mouse;
};

// The replies to the queries the console sends, and the mouse reports,
// each "ESC [", parameters that start with `lead`, and the final byte.
struct TerminalReply {
    std::string_view lead;
    char finalByte;
    Taken (*take)(std::string_view rest, TerminalReport& report);
};

template <void (*Take)(std::string_view, TerminalReport&)>
Taken reportOnly(std::string_view rest, TerminalReport& report) {
    Take(rest, report);
    return {};
}
Taken mousePressed(std::string_view rest, TerminalReport&) { return {sgrMouse(rest, false)}; }
Taken mouseReleased(std::string_view rest, TerminalReport&) { return {sgrMouse(rest, true)}; }

constexpr std::array<TerminalReply, 6> TERMINAL_REPLIES{{
    {"?2;", 'S', reportOnly<sixelLimit>},
    {"?", 'c', reportOnly<deviceAttributes>},
    {"6;", 't', reportOnly<cellPixels>},
    {"4;", 't', reportOnly<windowPixels>},
    {"<", 'M', mousePressed},
    {"<", 'm', mouseReleased},
}};

// The older mouse report: CSI M and three bytes, each 32 more than the
// button code, the column and the row.
constexpr std::size_t LEGACY_MOUSE_LENGTH = 6;

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// Whether parameters seen so far can still grow into the lead.
bool couldStart(std::string_view parameters, std::string_view lead) {
    return parameters.size() < lead.size() ? lead.starts_with(parameters) : parameters.starts_with(lead);
}

}  // namespace

bool plausibleCellPixels(PixelSize size) {
    return size.width >= 1 && size.height >= 1 && size.width <= LARGEST_CELL_PIXELS.width &&
           size.height <= LARGEST_CELL_PIXELS.height;
}

bool plausibleWindowPixels(PixelSize size) {
    return size.width >= 1 && size.height >= 1 && size.width <= LARGEST_WINDOW_PIXELS &&
           size.height <= LARGEST_WINDOW_PIXELS;
}

ReplyMatch matchTerminalReply(std::string_view bytes, TerminalReport& report) {
    if (bytes.size() < 2 || bytes[0] != '\033') return {};
    if (bytes[1] != '[') return {};
    if (bytes.size() > 2 && bytes[2] == 'M') {
        if (bytes.size() < LEGACY_MOUSE_LENGTH) return {ReplyStatus::Partial, 0, std::nullopt};
        const auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(bytes[k])) - 32; };
        ReplyMatch match{ReplyStatus::Complete, LEGACY_MOUSE_LENGTH, std::nullopt};
        if (byte(4) >= 1 && byte(5) >= 1 && byte(3) >= 0) match.mouse = mouseEventOf(byte(3), byte(4), byte(5), false);
        return match;
    }
    std::size_t end = 2;
    while (end < bytes.size() && isParameterByte(bytes[end]))
        if (++end >= LONGEST_REPLY) return {};
    const std::string_view parameters = bytes.substr(2, end - 2);
    if (end == bytes.size()) {
        for (const TerminalReply& reply : TERMINAL_REPLIES)
            if (couldStart(parameters, reply.lead)) return {ReplyStatus::Partial, 0, std::nullopt};
        return {};
    }
    if (!isFinalByte(bytes[end])) return {};
    for (const TerminalReply& reply : TERMINAL_REPLIES) {
        if (reply.finalByte != bytes[end] || !parameters.starts_with(reply.lead)) continue;
        const Taken taken = reply.take(parameters.substr(reply.lead.size()), report);
        return {ReplyStatus::Complete, end + 1, taken.mouse};
    }
    return {};
}

}  // namespace zap

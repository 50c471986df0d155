#include "platform/console/terminal_replies.h"

#include <array>
#include <charconv>

namespace zap {

namespace {

// Whether the parameters of a device attributes reply include 4, Sixel graphics.
bool listsSixel(std::string_view parameters) {
    while (!parameters.empty()) {
        const std::size_t end = parameters.find(';');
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

// The replies to the queries the console sends, each "ESC [", parameters
// that start with `lead`, and the final byte.
struct TerminalReply {
    std::string_view lead;
    char finalByte;
    void (*take)(std::string_view rest, TerminalReport& report);
};

constexpr std::array<TerminalReply, 4> TERMINAL_REPLIES{{
    {"?2;", 'S', sixelLimit},
    {"?", 'c', deviceAttributes},
    {"6;", 't', cellPixels},
    {"4;", 't', windowPixels},
}};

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
    std::size_t end = 2;
    while (end < bytes.size() && isParameterByte(bytes[end]))
        if (++end >= LONGEST_REPLY) return {};
    const std::string_view parameters = bytes.substr(2, end - 2);
    if (end == bytes.size()) {
        for (const TerminalReply& reply : TERMINAL_REPLIES)
            if (couldStart(parameters, reply.lead)) return {ReplyStatus::Partial, 0};
        return {};
    }
    if (!isFinalByte(bytes[end])) return {};
    for (const TerminalReply& reply : TERMINAL_REPLIES) {
        if (reply.finalByte != bytes[end] || !parameters.starts_with(reply.lead)) continue;
        reply.take(parameters.substr(reply.lead.size()), report);
        return {ReplyStatus::Complete, end + 1};
    }
    return {};
}

}  // namespace zap

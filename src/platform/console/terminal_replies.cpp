/*
 * Recognises a terminal's answers to queries by looking up each control sequence in a table of
 * leading text and final byte, then hands the remaining parameters to the function that stores
 * them in the report. A sequence that matches counts as taken even if its numbers are unusable;
 * the stored size then stays as it was.
 */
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

// "height;width" of positive numbers.
std::optional<PixelSize> pixelSize(std::string_view parameters) {
    const std::size_t split = parameters.find(';');
    if (split == std::string_view::npos) return std::nullopt;
    PixelSize size;
    const std::string_view height = parameters.substr(0, split);
    const std::string_view width = parameters.substr(split + 1);
    const auto h = std::from_chars(height.data(), height.data() + height.size(), size.height);
    const auto w = std::from_chars(width.data(), width.data() + width.size(), size.width);
    // Both fields must be numbers to their last character: "600;800" gives height 600 and width
    // 800, but "600;" and "600;800;1" give nothing.
    if (h.ec != std::errc{} || h.ptr != height.data() + height.size() || w.ec != std::errc{} ||
        w.ptr != width.data() + width.size() || size.width <= 0 || size.height <= 0)
        return std::nullopt;
    return size;
}

// Stores false when 4 is not listed, which keeps "no Sixel" distinct from "no answer yet".
void deviceAttributes(std::string_view rest, TerminalReport& report) { report.sixel = listsSixel(rest); }
void cellPixels(std::string_view rest, TerminalReport& report) {
    if (const auto size = pixelSize(rest)) report.cellPixels = size;
}
void windowPixels(std::string_view rest, TerminalReport& report) {
    if (const auto size = pixelSize(rest)) report.windowPixels = size;
}

struct TerminalReply {
    std::string_view lead;  // the parameters start with this
    char finalByte;
    void (*take)(std::string_view rest, TerminalReport& report);
};

constexpr std::array<TerminalReply, 3> TERMINAL_REPLIES{{
    {"?", 'c', deviceAttributes},
    {"6;", 't', cellPixels},
    {"4;", 't', windowPixels},
}};

}  // namespace

bool takeTerminalReply(std::string_view parameters, char finalByte, TerminalReport& report) {
    for (const TerminalReply& reply : TERMINAL_REPLIES) {
        // For "6;20;10" with 't' the second entry matches and passes on "20;10".
        if (reply.finalByte != finalByte || !parameters.starts_with(reply.lead)) continue;
        reply.take(parameters.substr(reply.lead.size()), report);
        return true;
    }
    return false;
}

}  // namespace zap

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/console/mouse_event.h"

namespace zap {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The sizes a terminal may report that are believed: anything larger is a
// broken or hostile reply and counts as no answer.
inline constexpr PixelSize LARGEST_CELL_PIXELS{64, 128};
inline constexpr int LARGEST_WINDOW_PIXELS = 16384;

bool plausibleCellPixels(PixelSize size);
bool plausibleWindowPixels(PixelSize size);

// What the terminal has told about itself in answer to our queries.
struct TerminalReport {
    // Primary device attributes (CSI ? ... c): whether Sixel (4) is listed.
    std::optional<bool> sixel;
    // How many device attributes replies came; asked last, each one says
    // that the queries before it have all been answered or passed over.
    int deviceAttributesReplies = 0;
    // CSI 6 ; height ; width t, the answer to CSI 16 t.
    std::optional<PixelSize> cellPixels;
    // CSI 4 ; height ; width t, the answer to CSI 14 t.
    std::optional<PixelSize> windowPixels;
    // CSI ? 2 ; 0 ; width ; height S, the answer to CSI ? 2 ; 1 ; 0 S: the
    // largest Sixel image the terminal draws.
    std::optional<PixelSize> sixelLimit;
    bool operator==(const TerminalReport&) const = default;
};

// Where a reply to one of our queries stands at the start of some bytes.
enum class ReplyStatus {
    NotAReply,  // no reply we ask for starts so
    Partial,    // the start of one: wait for the rest
    Complete,   // a whole reply, `length` bytes, taken into the report
};
struct ReplyMatch {
    ReplyStatus status = ReplyStatus::NotAReply;
    std::size_t length = 0;
    // A complete mouse report (CSI < b ; x ; y M or m, or the older
    // CSI M and three bytes) is no answer to a query: it comes back here.
    std::optional<MouseEvent> mouse;
};

// A reply longer than this is no reply of ours; its bytes are dropped as an
// unknown sequence.
inline constexpr std::size_t LONGEST_REPLY = 64;

// bytes start with ESC. A complete reply updates report (a value out of
// range leaves it as it was); the other outcomes leave it alone. Mouse
// reports are taken here too: like replies they are no key, and a report
// split by the way it came is put together again the same way.
ReplyMatch matchTerminalReply(std::string_view bytes, TerminalReport& report);

}  // namespace zap

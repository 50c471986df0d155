#pragma once

#include <optional>
#include <string_view>

namespace zap {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What the terminal has told about itself in answer to our queries.
struct TerminalReport {
    // Primary device attributes (CSI ? ... c): whether Sixel (4) is listed.
    std::optional<bool> sixel;
    // CSI 6 ; height ; width t, the answer to CSI 16 t.
    std::optional<PixelSize> cellPixels;
    // CSI 4 ; height ; width t, the answer to CSI 14 t.
    std::optional<PixelSize> windowPixels;
};

// A whole control sequence after "ESC [": its parameter bytes and the final
// byte. True, with report updated, when it is one of the replies we ask for.
bool takeTerminalReply(std::string_view parameters, char finalByte, TerminalReport& report);

}  // namespace zap

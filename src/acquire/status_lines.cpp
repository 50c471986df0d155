/*
 * Turns the table of port lines into notes and puts them, with the channel count, on a capture
 * that timerCapture builds.
 */
#include "acquire/status_lines.h"

#include <cstdio>

namespace zap {

std::vector<std::string> statusLineNotes() {
    std::vector<std::string> notes;
    for (const StatusRegisterLine& line : STATUS_LINES) {
        // The longest note, for PAPER END, takes 42 characters, so 64 bytes hold it.
        char text[64];
        std::snprintf(text, sizeof text, "status bit %d, connector pin %d (%s)", line.statusBit, line.connectorPin, line.signal);
        notes.emplace_back(text);
    }
    return notes;
}

Capture statusLinesCapture(std::span<const std::uint16_t> words, float clockRate, int clockCode, int bytesPerSample) {
    Capture capture = timerCapture(words, clockRate, clockCode, bytesPerSample);
    capture.channelCount = CHANNEL_COUNT;
    capture.channelNotes = statusLineNotes();
    return capture;
}

}  // namespace zap

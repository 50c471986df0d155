#include "views/timing_window.h"

#include <algorithm>
#include <cstdio>

#include "platform/graphics/graphics.h"
#include "views/sample_row.h"

namespace zap {

namespace {

// Clears the text's bar, centred on the screen at y, and writes the text on it.
void writeCentredText(int y, const char* text) {
    const int halfWidth = textwidth(text) / 2;
    const int height = textheight(text);
    bar(SCREEN_CENTRE_X - halfWidth, y, SCREEN_CENTRE_X + halfWidth, y + height);
    outtextxy(SCREEN_CENTRE_X - halfWidth, y, text);
}

}  // namespace

std::size_t traceSegments(std::span<const std::uint16_t, RING_SIZE> samples, int leftIndex, int endIndex, int channel,
                          TraceSegments& segments) {
    const int first = std::max(leftIndex, 0);
    const int end = std::min({endIndex, leftIndex + WINDOW_POSITIONS, RING_SIZE});
    const unsigned mask = 1u << channel;
    auto bit = [&](int i) { return (samples[static_cast<std::size_t>(i)] & mask) != 0; };
    std::size_t count = 0;
    for (int k = first; k < end;) {
        const bool v = bit(k);
        int j = k + 1;
        while (j < end && bit(j) == v) ++j;
        segments[count++] = TraceSegment{positionX(k, leftIndex), positionX(j, leftIndex) - 1, traceY(channel, v)};
        k = j;
    }
    return count;
}

void drawTimingWindow(const Capture& capture, std::int16_t leftIndex) {
    const int left = TIMING_PAGING.keepInSamples(leftIndex);
    setwritemode(0);
    cleardevice();
    setfillstyle(0, 0);
    writeCentredText(TITLE_Y, TIMING_TITLE);

    const int end = traceEnd(left, capture.lastIndex);
    TraceSegments segments{};
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        std::array<char, 12> label{};
        std::snprintf(label.data(), label.size(), "%d", channel);
        outtextxy(LABEL_X, labelY(channel), label.data());
        const std::size_t count = traceSegments(capture.samples, left, end, channel, segments);
        for (std::size_t n = 0; n < count; ++n) line(segments[n].x1, segments[n].y, segments[n].x2, segments[n].y);
    }
}

void drawTimingCursor(const Capture& capture, std::int16_t leftIndex, std::int16_t cursorIndex, bool showReadout) {
    const int left = TIMING_PAGING.keepInSamples(leftIndex);
    const int cursor = keepCursorInWindow(cursorIndex, left);
    const int x = positionX(cursor, left);
    setwritemode(1);
    line(x, CURSOR_TOP_Y, x, CURSOR_BOTTOM_Y);
    if (!showReadout) return;

    setwritemode(0);
    setfillstyle(0, 0);
    std::array<char, SAMPLE_ROW_TEXT_SIZE> row{};
    writeCentredText(READOUT_Y,
                     sampleRowText(cursor, capture.samples[static_cast<std::size_t>(cursor)], capture.samplePeriod, row));
}

}  // namespace zap

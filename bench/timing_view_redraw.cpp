// The timing view's drawing at every zoom level on a simulator capture: a
// whole window (traces, marker, cursor, readout and both rows) and a cursor
// step, each alone and with the terminal frame that shows it (braille at
// 160x50 and 80x25, Sixel). Median and worst of many rounds, in
// microseconds. Prints figures; never fails on them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "model/capture.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_presenter.h"
#include "platform/pc/signal_simulator.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both values are microseconds per round, taken from the rounds of a single measure call.
struct Figures {
    double median;
    double worst;
};

// Times each call of work separately and sorts the times, so one slow round shows up in worst
// without moving the median much. Needs at least one round, since both figures are read from the
// recorded times.
Figures measure(int rounds, const std::function<void(int)>& work) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        work(r);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    // For an even number of rounds this takes the upper of the two middle values instead of
    // averaging: 300 rounds give us[150], the 151st smallest.
    return {us[us.size() / 2], us.back()};
}

// The simulator's lines at the default clock, the trigger at the SPI transfer.
zap::Capture simulatorCapture() {
    zap::Capture capture;
    capture.timeBase = zap::TimeBase::ofTimerPeriod(167.71489f);
    capture.firstIndex = 1;
    capture.lastIndex = 8190;
    for (int i = 0; i < zap::RING_SIZE; ++i) {
        // The time base holds microseconds, hence the 1e3 to reach nanoseconds. The trigger sample
        // falls at 400 ms and the next one about 167,715 ns later. From 2385 samples before the
        // trigger t would be negative; the ten periods added below move it forward.
        const double t = 400e6 + (i - zap::TRIGGER_INDEX) * static_cast<double>(capture.timeBase.timerPeriod()) * 1e3;
        capture.setSample(i, zap::sampleWordFor(zap::simulatorStatusByte(static_cast<std::int64_t>(t) + 10 * zap::SIMULATOR_PERIOD_NS)));
    }
    return capture;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    const zap::Capture capture = simulatorCapture();
    // drawTimingPicture is handed no canvas, so the presenter is bound to the shared one.
    zap::GraphicsPresenter presenter{zap::graphicsCanvas()};
    const zap::PictureCaps braille160{160, 50, false};
    const zap::PictureCaps braille80{80, 25, false};
    const zap::PictureCaps sixel{80, 25, true};

    std::printf("rounds %d; microseconds, median / worst\n", rounds);
    std::printf("%-5s %17s %17s %17s %17s | %15s %17s %17s\n", "level", "window", "+braille 160x50", "+braille 80x25",
                "+sixel", "cursor step", "+braille 160x50", "+sixel");
    for (int level = zap::FINEST_ZOOM; level <= zap::COARSEST_ZOOM; ++level) {
        // Each level starts from a fresh opening state, so no zoom or cursor movement carries over
        // from the level before.
        zap::TimingViewState state = zap::openingViewState(capture, zap::TRACE_COLUMNS);
        zap::zoomTo(state, level, zap::TRACE_COLUMNS);
        state.marker = static_cast<std::int16_t>(state.cursorIndex - 3);
        state.channel = 0;
        const auto positions = zap::timingPagingOf(state, zap::TRACE_COLUMNS).positions;

        // Alternate two windows so that every frame has changes to send.
        auto windowAt = [&](int r) {
            // Works on a copy, so the paging never accumulates: round 0 shows the base window,
            // round 1 the page up, round 2 the base again. The copy and the move run inside the
            // timed work and count in every window figure.
            zap::TimingViewState s = state;
            if (r % 2 == 1) zap::applyViewMove(s, zap::ViewMove::PageUp, capture, zap::TRACE_COLUMNS);
            return s;
        };
        const Figures window = measure(rounds, [&](int r) { zap::drawTimingPicture(capture, windowAt(r)); });
        auto withFrame = [&](const zap::PictureCaps& caps) {
            // The previous run may have used other caps, so its frame is no basis for this one.
            // The first timed round starts without it.
            presenter.forgetFrame();
            return measure(rounds, [&](int r) {
                zap::drawTimingPicture(capture, windowAt(r));
                presenter.terminalFrame(caps, false);
            });
        };
        const Figures window160 = withFrame(braille160);
        const Figures window80 = withFrame(braille80);
        const Figures windowSixel = withFrame(sixel);

        // Steps right and back by one column, the rows rewritten each time.
        auto stepFrom = [&](zap::TimingViewState& s, int r) {
            // s must describe the cursor now on the canvas: toggling s takes that cursor off,
            // toggling next puts the new one on, and only then does s become next. Overwriting s
            // earlier would leave the old cursor behind. Even rounds go right and odd ones left,
            // so the cursor stays near its start.
            zap::TimingViewState next = s;
            zap::applyViewMove(next, r % 2 == 0 ? zap::ViewMove::CursorRight : zap::ViewMove::CursorLeft, capture,
                               zap::TRACE_COLUMNS);
            zap::toggleTimingCursor(s);
            zap::toggleTimingCursor(next);
            zap::writeTimingRows(capture, next);
            s = next;
        };
        auto steps = [&](const zap::PictureCaps* caps) {
            // The full window and its first frame are produced before timing starts, so the rounds
            // measure only the step. A null caps leaves the terminal frame out altogether.
            zap::TimingViewState s = state;
            zap::drawTimingPicture(capture, s);
            presenter.forgetFrame();
            if (caps != nullptr) presenter.terminalFrame(*caps, false);
            return measure(rounds, [&](int r) {
                stepFrom(s, r);
                if (caps != nullptr) presenter.terminalFrame(*caps, false);
            });
        };
        const Figures step = steps(nullptr);
        const Figures step160 = steps(&braille160);
        const Figures stepSixel = steps(&sixel);
        std::printf("%-5s %8.1f / %6.1f %8.1f / %6.1f %8.1f / %6.1f %8.1f / %6.1f | %6.1f / %6.1f %8.1f / %6.1f %8.1f / %6.1f  (%lld samples)\n",
                    zap::zoomLevelText(level), window.median, window.worst, window160.median, window160.worst,
                    window80.median, window80.worst, windowSixel.median, windowSixel.worst, step.median, step.worst,
                    step160.median, step160.worst, stepSixel.median, stepSixel.worst, static_cast<long long>(positions));
    }
    return 0;
}

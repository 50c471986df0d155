// The wide timing picture at 250x60: a whole frame painted and encoded, and
// what a cursor step sends, as braille (colour and monochrome), ASCII art and
// Sixel. Prints figures; never fails on them. Goal: a whole frame within
// 10 ms, a cursor step in a few hundred bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/start_up.h"
#include "platform/graphics/wide_presenter.h"
#include "views/timing_view_state.h"
#include "views/wide_layout.h"
#include "views/wide_timing_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// One way of sending the picture: the label its line of figures prints, and the capabilities that
// the grid, the layout and the presenter are all given.
struct Form {
    const char* name;
    zap::PictureCaps caps;
};

// A cell size in pixels is set for Sixel alone; the other forms keep whatever PictureCaps starts
// with.
zap::PictureCaps caps(int columns, int rows, bool sixel, bool braille, bool colour) {
    zap::PictureCaps c{columns, rows, sixel};
    if (sixel) {
        c.cellWidth = 10;
        c.cellHeight = 20;
    }
    c.braille = braille;
    c.colour = colour;
    return c;
}

// A busy capture: the start-up pattern on channels 0..2, pseudo-random bits on 3 and 4.
zap::Capture busyCapture() {
    zap::Capture capture = zap::startUpValues(zap::ConfigurationValues{0x379, 200}).capture;
    // The seed is fixed, so two runs paint the same bits and their figures can be compared.
    unsigned seed = 12345;
    for (zap::SampleIndex i = 0; i < capture.sampleCount(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Mask 0x07 keeps channels 0..2 as they were, and bits 19 and 20 of the seed land on 3 and
        // 4. The higher bits are taken because the low bits of such a generator repeat after a
        // short period.
        capture.setSample(i, static_cast<std::uint16_t>((capture.sample(i) & 0x07) | ((seed >> 16) & 0x18)));
    }
    return capture;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const zap::Capture capture = busyCapture();
    const zap::ChannelNames names{"SCK", "MOSI", "CS#", "RX", "FRAME"};
    const Form forms[] = {
        {"80x25 braille, colour", caps(80, 25, false, true, true)},
        {"160x50 braille, colour", caps(160, 50, false, true, true)},
        {"braille, colour", caps(250, 60, false, true, true)},
        {"braille, monochrome", caps(250, 60, false, true, false)},
        {"ASCII art, colour", caps(250, 60, false, false, true)},
        {"Sixel, 10x20 cells", caps(250, 60, true, true, true)},
    };
    std::printf("wide picture, 250x60 unless named, %d rounds each (median, best)\n", rounds);
    for (const int zoom : {zap::OPENING_ZOOM, zap::COARSEST_ZOOM}) {
        for (const Form& form : forms) {
            const zap::WideGrid grid = zap::wideGridFor(form.caps);
            const zap::WideLayout layout = *zap::wideLayoutFor(grid.columns, grid.rows, 5);
            const int columns = 2 * layout.traceColumns();
            zap::TimingViewState view = zap::openingViewState(capture, columns);
            view.zoom = zoom;
            // The view was opened at its own zoom, so it has to be fitted again after the zoom is
            // changed. The marker below is taken from the cursor, so it must come after this.
            zap::keepViewInSamples(view, columns);
            view.channel = 1;
            view.marker = view.cursorIndex - 3;
            // A new presenter for each form and zoom, so nothing sent for the one before shortens
            // these frames. Its painter holds view by reference, which is how a cursor move
            // reaches the next paint.
            zap::WidePresenter presenter;
            presenter.setPainter([&](const zap::WideGrid& g, zap::WideScene& scene) {
                zap::paintWideTiming(capture, names, zap::wideTimingState(capture, view, columns), layout, g, scene);
            });
            std::vector<double> frameMs, stepMs;
            std::size_t frameBytes = 0, stepBytes = 0;
            for (int r = 0; r < rounds; ++r) {
                presenter.markStale();
                const auto start = Clock::now();
                frameBytes = presenter.terminalFrame(form.caps, true).size();
                frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

                // Right on even rounds and left on odd ones, so the cursor swings between two
                // neighbouring places instead of wandering off. The move itself is made before the
                // step's clock starts.
                zap::applyViewMove(view, r % 2 == 0 ? zap::ViewMove::CursorRight : zap::ViewMove::CursorLeft, capture,
                                   columns);
                presenter.markStale();
                const auto stepStart = Clock::now();
                stepBytes = presenter.terminalFrame(form.caps, false).size();
                stepMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - stepStart).count());
            }
            // Sorted, the middle element is the median and the front the best: of 100 rounds,
            // element 50 is printed. The byte counts are those of the last round.
            std::sort(frameMs.begin(), frameMs.end());
            std::sort(stepMs.begin(), stepMs.end());
            std::printf("  zoom %-4s %-24s whole frame %6.2f ms (best %6.2f), %7zu bytes; cursor step %5.2f ms, %5zu bytes\n",
                        zap::zoomLevelText(zoom), form.name, frameMs[frameMs.size() / 2], frameMs.front(), frameBytes,
                        stepMs[stepMs.size() / 2], stepBytes);
        }
    }
    return 0;
}

// A deep capture in memory (100 M samples of 8 channels unless given):
// what it costs to hold, and how long each thing the views do with it takes
// wherever the cursor stands: a whole wide frame at 250x60 at every kind of
// zoom, a cursor step, the edge jumps, a pattern search over every sample,
// the listing's Home and End; then the same with a million annotations.
// Prints figures; never fails on them.
//   bench_deep_capture [samples] [rounds]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/annotation.h"
#include "platform/graphics/wide_presenter.h"
#include "support/scripted_console.h"
#include "views/annotation_band.h"
#include "views/pattern_search.h"
#include "views/state_listing.h"
#include "views/timing_view_state.h"
#include "views/wide_layout.h"
#include "views/wide_timing_window.h"

namespace {

using Clock = std::chrono::steady_clock;

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        std::getline(status, key);
    }
    return 0;
}

// An SPI-like bus and slow lines: channel 0 a clock toggling every 5
// samples, 1 its data, 2 a select that drops for a word now and then, 3 a
// serial line, 4..7 lines that change rarely.
zap::Capture deepCapture(zap::SampleIndex samples) {
    zap::SampleStore store(1);
    store.reserve(samples);
    std::vector<std::uint8_t> block(1 << 20);
    unsigned seed = 1;
    std::uint8_t slow = 0;
    for (zap::SampleIndex at = 0; at < samples;) {
        const auto n = static_cast<std::size_t>(std::min<zap::SampleIndex>(static_cast<zap::SampleIndex>(block.size()), samples - at));
        for (std::size_t k = 0; k < n; ++k) {
            const zap::SampleIndex i = at + static_cast<zap::SampleIndex>(k);
            if (i % 10 == 0) seed = seed * 1103515245u + 12345u;
            // Channel 7 stays low until the last sample, the one place a search for it finds.
            if (i % 777'777 == 0) slow = static_cast<std::uint8_t>(slow ^ (0x10u << ((i / 777'777) % 3)));
            const auto clock = static_cast<std::uint8_t>((i / 5) & 1);
            const auto data = static_cast<std::uint8_t>(((seed >> 16) & 1) << 1);
            const auto select = static_cast<std::uint8_t>((i % 5000) < 4000 ? 0x04 : 0);
            const auto serial = static_cast<std::uint8_t>(((i / 1000) % 7 == 0 ? (seed >> 20) & 1 : 1) << 3);
            block[k] = static_cast<std::uint8_t>(clock | data | select | serial | slow | (i == samples - 1 ? 0x83 : 0));
        }
        store.appendBytes({block.data(), n});
        at += static_cast<zap::SampleIndex>(n);
    }
    zap::Capture capture;
    capture.setSamples(std::move(store));
    capture.channelCount = 8;
    capture.timeBase = zap::TimeBase::ofRate(24'000'000);
    capture.firstIndex = 0;
    capture.lastIndex = samples - 1;
    capture.clockOrigin = samples / 2;
    return capture;
}

struct Timing {
    double median = 0;
    double worst = 0;
};

Timing time(int rounds, const std::function<void(int)>& work) {
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        work(r);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

zap::PictureCaps wideCaps(bool sixel) {
    zap::PictureCaps c{250, 60, sixel};
    if (sixel) {
        c.cellWidth = 10;
        c.cellHeight = 20;
    }
    c.braille = true;
    c.colour = true;
    return c;
}

// UART-like annotations: a byte every 240 samples in one row, its start
// and stop bits in another, texts from a small set as a decoder gives them.
zap::Annotations manyAnnotations(zap::SampleIndex samples, std::size_t count) {
    zap::Annotations annotations;
    annotations.rows = {{"uart", "rx-data"}, {"uart", "rx-bits"}};
    const zap::SampleIndex step = std::max<zap::SampleIndex>(1, samples / static_cast<zap::SampleIndex>(count / 2));
    char text[8];
    for (std::size_t k = 0; k < count / 2; ++k) {
        const zap::SampleIndex start = static_cast<zap::SampleIndex>(k) * step;
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(k % 256));
        annotations.add({start, start + step * 9 / 10, 0, "uart", "rx-data", {std::string("RX: ") + text, text}});
        annotations.add({start, start + step / 10, 1, "uart", "rx-start", {"Start bit", "Start", "S"}});
    }
    annotations.finish();
    return annotations;
}

}  // namespace

int main(int argc, char** argv) {
    const zap::SampleIndex samples = argc > 1 ? std::atoll(argv[1]) : 100'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    zap::ScriptedConsole console;

    const long before = residentKilobytes();
    const auto buildStart = Clock::now();
    const zap::Capture capture = deepCapture(samples);
    const double buildMs = std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();
    const long after = residentKilobytes();
    const double rawMb = static_cast<double>(samples) / 1e6;
    std::printf("%lld samples of 8 channels: built with its change summary in %.0f ms; resident %.1f MB before, %.1f MB after: "
                "%.3f x the %.1f MB of raw samples\n",
                static_cast<long long>(samples), buildMs, static_cast<double>(before) / 1024.0, static_cast<double>(after) / 1024.0,
                static_cast<double>(after - before) / 1024.0 / rawMb, rawMb);

    const zap::ChannelNames names = zap::defaultChannelNames(8);
    const zap::Annotations none;
    const zap::Annotations annotations = manyAnnotations(samples, 1'000'000);
    for (const bool annotated : {false, true}) {
        const zap::Annotations& shown = annotated ? annotations : none;
        std::printf("%s\n", annotated ? "with 1 M annotations in two rows:" : "without annotations:");
        for (const bool sixel : {false, true}) {
            const zap::PictureCaps caps = wideCaps(sixel);
            const zap::WideGrid grid = zap::wideGridFor(caps);
            const zap::WideLayout layout =
                *zap::wideLayoutFor(grid.columns, grid.rows, 3, annotated ? 2 : 0, capture.channelCount);
            const int columns = 2 * layout.traceColumns();
            const int whole = zap::coarsestZoomOf(capture, columns);
            for (const int zoom : {zap::OPENING_ZOOM, zap::COARSEST_ZOOM, 15, whole}) {
                zap::TimingViewState view = zap::openingViewState(capture, columns);
                zap::zoomTo(view, zoom, columns, capture.sampleCount());
                // Near the end, where a scan from the start would cost most.
                zap::applyViewMove(view, zap::ViewMove::End, capture, columns);
                view.channel = 3;
                zap::WidePresenter presenter;
                presenter.setPainter([&](const zap::WideGrid& g, zap::WideScene& scene) {
                    zap::paintWideTiming(capture, names, zap::wideTimingState(capture, view, columns), layout, g, scene,
                                         annotated ? &shown : nullptr);
                });
                const Timing frame = time(rounds, [&](int) {
                    presenter.markStale();
                    presenter.terminalFrame(caps, true);
                });
                const Timing step = time(rounds, [&](int r) {
                    zap::applyViewMove(view, r % 2 == 0 ? zap::ViewMove::CursorLeft : zap::ViewMove::CursorRight, capture,
                                       columns);
                    presenter.markStale();
                    presenter.terminalFrame(caps, false);
                });
                std::printf("  %-7s zoom %-12s whole frame %6.2f ms (worst %6.2f); cursor step %6.2f ms (worst %6.2f)\n",
                            sixel ? "Sixel" : "braille", zap::zoomLevelText(view.zoom), frame.median, frame.worst,
                            step.median, step.worst);
            }
        }
    }

    // Edge jumps from the start, the middle and the end, a dense channel and a slow one.
    zap::TimingViewState view = zap::openingViewState(capture, 478);
    double worstJump = 0;
    for (const int channel : {0, 5})
        for (const zap::SampleIndex at : {zap::SampleIndex{10}, samples / 2, samples - 10})
            for (const bool forward : {true, false}) {
                view.channel = channel;
                zap::moveCursorTo(view, at, capture, 478);
                const Timing jump = time(rounds, [&](int) {
                    zap::TimingViewState v = view;
                    zap::jumpToChange(v, forward, capture, 478);
                });
                worstJump = std::max(worstJump, jump.worst);
            }
    std::printf("[ and ] on a dense and a slow channel from the start, middle and end: worst %.3f ms\n", worstJump);

    // Patterns only the last sample holds: a search over every sample, both ways. Channel 7
    // alone never changes until then, so the change summary skips; with
    // the clock and its data, every block has changes and is read.
    const auto search = [&](std::uint16_t pattern, std::uint16_t dontCare, bool forwards) {
        return time(3, [&](int) {
            const auto found = forwards ? zap::findMatchingSample(capture.samples(), 0, 0, samples - 1, pattern, dontCare,
                                                                  zap::SearchDirection::Forward)
                                        : zap::findMatchingSample(capture.samples(), samples - 2, 0, samples - 1, pattern,
                                                                  dontCare, zap::SearchDirection::Reverse);
            if (forwards && found != samples - 1) std::printf("  (the search found %lld)\n", static_cast<long long>(found.value_or(-1)));
        });
    };
    const Timing slowForward = search(0x00FF, 0x007F, true);
    const Timing slowReverse = search(0x00FF, 0x007F, false);
    const Timing denseForward = search(0x00FF, 0x007C, true);
    const Timing denseReverse = search(0x00FF, 0x007C, false);
    std::printf("pattern search over all samples: channel 7 alone %.1f ms forward, %.1f ms reverse; with the clock and its "
                "data %.1f ms forward, %.1f ms reverse\n",
                slowForward.median, slowReverse.median, denseForward.median, denseReverse.median);

    // The listing's End and Home: the paging and the page.
    const zap::Paging paging = zap::LISTING_PAGING.over(samples);
    const Timing listing = time(rounds, [&](int r) {
        const zap::SampleIndex top = paging.afterMove(r % 2 == 0 ? zap::ViewMove::End : zap::ViewMove::Home, 0,
                                                      capture.firstIndex, capture.lastIndex);
        zap::drawListingPage(capture, top, std::nullopt, &annotations);
    });
    std::printf("listing End/Home with its page drawn: %.3f ms (worst %.3f)\n", listing.median, listing.worst);

    // Annotations: the steps, a text search that finds nothing, and what one costs to keep.
    const Timing stepAnnotation = time(rounds, [&](int r) {
        zap::stepToAnnotation(annotations, 0, samples / 2 + r, r % 2 == 0 ? zap::AnnotationStep::Next : zap::AnnotationStep::Previous);
    });
    const Timing missing = time(rounds, [&](int) { annotations.findText(0, "no such text"); });
    const Timing found = time(rounds, [&](int r) { annotations.findText(samples / 3 + r, "7F"); });
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t heapBefore = heap();
    const zap::Annotations counted = manyAnnotations(samples, 1'000'000);
    const std::size_t heapAfter = heap();
    std::printf("1 M annotations: > and < %.4f ms (worst %.4f); A search finding nothing %.3f ms (worst %.3f), finding "
                "the next 7F %.3f ms (worst %.3f); %.1f bytes each\n",
                stepAnnotation.median, stepAnnotation.worst, missing.median, missing.worst, found.median, found.worst,
                static_cast<double>(heapAfter - heapBefore) / static_cast<double>(counted.size()));
    return 0;
}

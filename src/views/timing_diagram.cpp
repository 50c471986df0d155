#include "views/timing_diagram.h"

#include <algorithm>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/pattern_search.h"
#include "views/timing_window.h"
#include "views/wide_layout.h"
#include "views/wide_timing_window.h"

namespace zap {

namespace {

// Chosen with W; holds until the program ends.
bool wideChosen = false;

// How far the wide window pages, in the fixed picture's proportion.
Paging widePaging(int samples) {
    return Paging{samples, std::max(1, samples * WINDOW_STEP / WINDOW_POSITIONS), samples / 2, samples - 1};
}

int longestName(const ChannelNames& names) {
    std::size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    return static_cast<int>(longest);
}

// Graphics is closed here; the message goes to the text screen.
void showGraphicsError(int code) {
    // After a search the cursor stands at the end of its prompt.
    if (textScreen().cursorColumn() != 1) printFormatted("\n");
    printFormatted("graphics error: %s\n", grapherrormsg(code));
    printFormatted("press any key\n");
    waitForAnyKey();
}

// Opens the picture; the error code when it cannot.
int openGraphics() {
    std::int16_t driver = CGA_DRIVER_NUMBER;
    std::int16_t mode = CGA_HIGH_MODE;
    initgraph(&driver, &mode, "");
    return graphresult();
}

class TimingView {
public:
    TimingView(const Capture& capture, const ChannelNames& names) : capture_(capture), names_(names) {}

    void open() {
        leftIndex_ = TIMING_PAGING.opening(capture_.firstIndex);
        cursorIndex_ = keepCursorInWindow(TRIGGER_INDEX, leftIndex_);
        drawTimingWindow(capture_, leftIndex_);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
        if (wideChosen) enterWide();
    }

    // False when the view has ended.
    bool handleKey(KeyWord key) {
        if (characterOf(key) == characterOf(KEY_ESC)) {
            closegraph();
            return false;
        }
        if ((characterOf(key) & 0xDF) == 'S') return search();
        if ((characterOf(key) & 0xDF) == 'W') {
            togglePicture();
            return true;
        }
        const ViewKey* entry = findViewKey(TIMING_KEYS, key);
        if (entry == nullptr) return true;
        if (wide_) {
            wideMove(entry->move);
            return true;
        }
        switch (entry->move) {
            case ViewMove::CursorLeft:
                if (cursorIndex_ > leftIndex_) stepCursor(-1);
                break;
            case ViewMove::CursorRight:
                if (cursorIndex_ < leftIndex_ + WINDOW_POSITIONS - 1) stepCursor(+1);
                break;
            default:
                moveWindow(TIMING_PAGING.afterMove(entry->move, leftIndex_, capture_.firstIndex, capture_.lastIndex));
                break;
        }
        return true;
    }

private:
    void togglePicture() {
        wideChosen = !wide_;
        if (wide_) leaveWide();
        else enterWide();
    }

    // The wide window takes the cursor with it at its place in the window.
    void enterWide() {
        wide_ = true;
        wideSamples_ = currentWideSamples();
        wideLeft_ = wideWindowLeft(leftIndex_, WINDOW_POSITIONS, wideSamples_, cursorIndex_);
        showWidePicture([this](const WideGrid& grid, WideScene& scene) { paintWide(grid, scene); });
    }

    void leaveWide() {
        wide_ = false;
        const int left = wideWindowLeft(wideLeft_, wideSamples_, WINDOW_POSITIONS, cursorIndex_);
        leftIndex_ = TIMING_PAGING.keepInSamples(left);
        cursorIndex_ = keepCursorInWindow(cursorIndex_, leftIndex_);
        showFixedPicture();
        drawTimingWindow(capture_, leftIndex_);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
    }

    std::optional<WideLayout> currentLayout(const WideGrid& grid) const {
        return wideLayoutFor(grid.columns, grid.rows, longestName(names_));
    }

    int currentWideSamples() const {
        ConsoleDriver* driver = consoleDriver();
        const std::optional<PictureCaps> caps = driver != nullptr ? driver->pictureCaps() : std::nullopt;
        if (!caps) return wideSamples_;
        const std::optional<WideLayout> layout = currentLayout(wideGridFor(*caps));
        return layout ? wideWindowSamples(layout->traceColumns(), zoomLevel_) : wideSamples_;
    }

    // The window's width follows the terminal's; the cursor keeps its sample.
    void fitWideWindow(int samples) {
        if (samples == wideSamples_) return;
        wideLeft_ = wideWindowLeft(wideLeft_, wideSamples_, samples, cursorIndex_);
        wideSamples_ = samples;
    }

    void wideMove(ViewMove move) {
        fitWideWindow(currentWideSamples());
        const Paging paging = widePaging(wideSamples_);
        switch (move) {
            case ViewMove::CursorLeft:
                if (cursorIndex_ > wideLeft_) --cursorIndex_;
                break;
            case ViewMove::CursorRight:
                if (cursorIndex_ < wideLeft_ + wideSamples_ - 1) ++cursorIndex_;
                break;
            default:
                wideLeft_ = paging.afterMove(move, wideLeft_, capture_.firstIndex, capture_.lastIndex);
                if (cursorIndex_ < wideLeft_ || cursorIndex_ >= wideLeft_ + wideSamples_)
                    cursorIndex_ = static_cast<std::int16_t>(wideLeft_ + paging.centre);
                break;
        }
        redrawWidePicture();
    }

    void paintWide(const WideGrid& grid, WideScene& scene) {
        const std::optional<WideLayout> layout = currentLayout(grid);
        if (!layout) {
            scene.reset(grid.columns, grid.rows, grid.cellWidth, grid.cellHeight, 0, 0, 0, 0);
            scene.write(0, 0, "The wide picture needs a terminal of 80x25.");
            return;
        }
        fitWideWindow(wideWindowSamples(layout->traceColumns(), zoomLevel_));
        WideTimingState state;
        state.leftIndex = wideLeft_;
        state.samples = wideSamples_;
        state.cursorIndex = cursorIndex_;
        paintWideTiming(capture_, names_, state, *layout, grid, scene);
    }

    void moveWindow(std::int16_t leftIndex) {
        leftIndex_ = leftIndex;
        drawTimingWindow(capture_, leftIndex_);
        cursorIndex_ = keepCursorInWindow(cursorIndex_, leftIndex_);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
    }

    void stepCursor(int step) {
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, false);
        cursorIndex_ = static_cast<std::int16_t>(cursorIndex_ + step);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
    }

    bool search() {
        closegraph();
        const std::int16_t result = searchSamples(capture_, cursorIndex_);
        if (const int code = openGraphics(); code != 0) {
            showGraphicsError(code);
            return false;
        }
        if (wide_) {
            wideSamples_ = currentWideSamples();
            const Paging paging = widePaging(wideSamples_);
            wideLeft_ = paging.forResult(result, capture_.firstIndex, capture_.lastIndex);
            cursorIndex_ = static_cast<std::int16_t>(std::clamp(static_cast<int>(result), wideLeft_, wideLeft_ + wideSamples_ - 1));
            showWidePicture([this](const WideGrid& grid, WideScene& scene) { paintWide(grid, scene); });
            return true;
        }
        leftIndex_ = TIMING_PAGING.forResult(result, capture_.firstIndex, capture_.lastIndex);
        cursorIndex_ = keepCursorInWindow(result, leftIndex_);
        drawTimingWindow(capture_, leftIndex_);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
        return true;
    }

    const Capture& capture_;
    const ChannelNames& names_;
    std::int16_t leftIndex_ = 0;
    std::int16_t cursorIndex_ = 0;
    bool wide_ = false;
    int wideLeft_ = 0;
    int wideSamples_ = WINDOW_POSITIONS;
    int zoomLevel_ = 0;
};

}  // namespace

void showTimingDiagram(const Capture& capture) { showTimingDiagram(capture, defaultChannelNames()); }

void chooseWideTimingPicture(bool wide) { wideChosen = wide; }

void showTimingDiagram(const Capture& capture, const ChannelNames& names) {
    if (const int registered = registerbgidriver(&CGA_DRIVER_IMAGE); registered < 0) {
        showGraphicsError(registered);
        return;
    }
    if (const int code = openGraphics(); code != 0) {
        showGraphicsError(code);
        return;
    }
    TimingView view(capture, names);
    view.open();
    try {
        while (view.handleKey(readKey())) {
        }
    } catch (...) {
        // The terminal must get its text screen back on every way out.
        closegraph();
        throw;
    }
}

}  // namespace zap

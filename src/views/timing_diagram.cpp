#include "views/timing_diagram.h"

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/pattern_search.h"
#include "views/timing_window.h"

namespace zap {

namespace {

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
    explicit TimingView(const Capture& capture) : capture_(capture) {}

    void open() {
        leftIndex_ = TIMING_PAGING.opening(capture_.firstIndex);
        cursorIndex_ = keepCursorInWindow(TRIGGER_INDEX, leftIndex_);
        drawTimingWindow(capture_, leftIndex_);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
    }

    // False when the view has ended.
    bool handleKey(KeyWord key) {
        if (characterOf(key) == characterOf(KEY_ESC)) {
            closegraph();
            return false;
        }
        if ((characterOf(key) & 0xDF) == 'S') return search();
        const ViewKey* entry = findViewKey(TIMING_KEYS, key);
        if (entry == nullptr) return true;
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
        leftIndex_ = TIMING_PAGING.forResult(result, capture_.firstIndex, capture_.lastIndex);
        cursorIndex_ = keepCursorInWindow(result, leftIndex_);
        drawTimingWindow(capture_, leftIndex_);
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
        return true;
    }

    const Capture& capture_;
    std::int16_t leftIndex_ = 0;
    std::int16_t cursorIndex_ = 0;
};

}  // namespace

void showTimingDiagram(const Capture& capture) {
    if (const int registered = registerbgidriver(&CGA_DRIVER_IMAGE); registered < 0) {
        showGraphicsError(registered);
        return;
    }
    if (const int code = openGraphics(); code != 0) {
        showGraphicsError(code);
        return;
    }
    TimingView view(capture);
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

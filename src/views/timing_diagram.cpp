#include "views/timing_diagram.h"

#include <optional>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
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
    TimingView(const Capture& capture, ProtocolDecoding* decoding) : capture_(capture), decoding_(decoding) {}

    void open() {
        leftIndex_ = TIMING_PAGING.opening(capture_.firstIndex);
        cursorIndex_ = keepCursorInWindow(TRIGGER_INDEX, leftIndex_);
        drawWindow();
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
    }

    // False when the view has ended.
    bool handleKey(KeyWord key) {
        if (characterOf(key) == characterOf(KEY_ESC)) {
            closegraph();
            return false;
        }
        if (decoding_ != nullptr)
            if (const std::optional<bool> open = handleDecodingKey(key)) return *open;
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
        drawWindow();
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
        drawWindow();
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
        return true;
    }

    void drawWindow() {
        drawTimingWindow(capture_, leftIndex_);
        if (decoding_ != nullptr) drawAnnotationBand(decoding_->annotations(capture_), leftIndex_);
    }

    // Whether the view stays open after D, A, > or <; nullopt for other keys.
    std::optional<bool> handleDecodingKey(KeyWord key) {
        const int character = characterOf(key);
        if ((character & 0xDF) == 'D' || (character & 0xDF) == 'A') {
            closegraph();
            std::int16_t result = cursorIndex_;
            if ((character & 0xDF) == 'D') decoding_->editSetting(capture_);
            else result = searchAnnotations(decoding_->annotations(capture_), cursorIndex_);
            if (const int code = openGraphics(); code != 0) {
                showGraphicsError(code);
                return false;
            }
            if (result != cursorIndex_) leftIndex_ = TIMING_PAGING.forResult(result, capture_.firstIndex, capture_.lastIndex);
            cursorIndex_ = keepCursorInWindow(result, leftIndex_);
            drawWindow();
            drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
            return true;
        }
        if (character != '>' && character != '<') return std::nullopt;
        const std::optional<int> next = stepToAnnotation(decoding_->annotations(capture_), 0, cursorIndex_,
                                                         character == '>' ? AnnotationStep::Next : AnnotationStep::Previous);
        if (!next) return true;
        if (*next >= leftIndex_ && *next < leftIndex_ + WINDOW_POSITIONS) {
            stepCursor(*next - cursorIndex_);
            return true;
        }
        leftIndex_ = TIMING_PAGING.forResult(*next, capture_.firstIndex, capture_.lastIndex);
        cursorIndex_ = keepCursorInWindow(*next, leftIndex_);
        drawWindow();
        drawTimingCursor(capture_, leftIndex_, cursorIndex_, true);
        return true;
    }

    const Capture& capture_;
    ProtocolDecoding* decoding_;
    std::int16_t leftIndex_ = 0;
    std::int16_t cursorIndex_ = 0;
};

}  // namespace

void showTimingDiagram(const Capture& capture, ProtocolDecoding* decoding) {
    if (const int registered = registerbgidriver(&CGA_DRIVER_IMAGE); registered < 0) {
        showGraphicsError(registered);
        return;
    }
    if (const int code = openGraphics(); code != 0) {
        showGraphicsError(code);
        return;
    }
    TimingView view(capture, decoding);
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

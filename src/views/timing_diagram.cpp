#include "views/timing_diagram.h"

#include <optional>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
#include "views/pattern_search.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"
#include "views/view_action_keys.h"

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
        state_ = openingViewState(capture_, TRACE_COLUMNS);
        drawPicture(state_);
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
        if (const ViewKey* entry = findViewKey(TIMING_KEYS, key)) {
            TimingViewState next = state_;
            applyViewMove(next, entry->move, capture_, TRACE_COLUMNS);
            show(next);
            return true;
        }
        if (const ActionKey* entry = findActionKey(TIMING_ACTION_KEYS, key)) return act(entry->action);
        return true;
    }

private:
    bool act(ViewAction action) {
        TimingViewState next = state_;
        switch (action) {
            case ViewAction::ZoomIn: zoomTo(next, next.zoom - 1, TRACE_COLUMNS); break;
            case ViewAction::ZoomOut: zoomTo(next, next.zoom + 1, TRACE_COLUMNS); break;
            case ViewAction::SetMarker: next.marker = next.cursorIndex; break;
            case ViewAction::ClearMarker: next.marker.reset(); break;
            case ViewAction::PreviousChange: jumpToChange(next, false, capture_, TRACE_COLUMNS); break;
            case ViewAction::NextChange: jumpToChange(next, true, capture_, TRACE_COLUMNS); break;
            case ViewAction::FindNext: return findNext();
            default: {
                // The selected channel's digit again puts the plain picture back.
                const std::optional<int> channel = selectedChannelOf(action);
                next.channel = next.channel == channel ? std::nullopt : channel;
                break;
            }
        }
        show(next);
        return true;
    }

    // A cursor step rewrites the cursor and the rows alone; anything else
    // draws the picture again.
    void show(const TimingViewState& next) {
        TimingViewState stepped = state_;
        stepped.cursorIndex = next.cursorIndex;
        if (next == stepped) {
            if (next.cursorIndex == state_.cursorIndex) return;
            toggleTimingCursor(state_);
            toggleTimingCursor(next);
            writeTimingRows(capture_, next);
        } else {
            drawPicture(next);
        }
        state_ = next;
    }

    // Graphics closes for the text screen and opens again; false when it cannot.
    bool reopenGraphics() {
        if (const int code = openGraphics(); code != 0) {
            showGraphicsError(code);
            return false;
        }
        return true;
    }

    bool search() {
        closegraph();
        const std::int16_t result = searchSamples(capture_, state_.cursorIndex);
        if (!reopenGraphics()) return false;
        placeSearchResult(state_, result, capture_, TRACE_COLUMNS);
        drawPicture(state_);
        return true;
    }

    bool findNext() {
        if (!lastSearchRequest()) return true;
        if (const std::optional<std::int16_t> found = findNextMatch(capture_, state_.cursorIndex)) {
            TimingViewState next = state_;
            placeSearchResult(next, *found, capture_, TRACE_COLUMNS);
            show(next);
            return true;
        }
        closegraph();
        clearScreen();
        showNotFound();
        if (!reopenGraphics()) return false;
        drawPicture(state_);
        return true;
    }

    void drawPicture(const TimingViewState& state) {
        drawTimingPicture(capture_, state, decoding_ != nullptr ? &decoding_->annotations(capture_) : nullptr);
    }

    // D, A, > and <: whether the view stays open; nullopt for other keys.
    std::optional<bool> handleDecodingKey(KeyWord key) {
        const unsigned character = characterOf(key);
        if ((character & 0xDF) == 'D' || (character & 0xDF) == 'A') {
            closegraph();
            const std::int16_t from = state_.cursorIndex;
            std::int16_t result = from;
            if ((character & 0xDF) == 'D') decoding_->editSetting(capture_);
            else result = searchAnnotations(decoding_->annotations(capture_), from);
            if (!reopenGraphics()) return false;
            if (result != from) placeSearchResult(state_, result, capture_, TRACE_COLUMNS);
            drawPicture(state_);
            return true;
        }
        if (character != '>' && character != '<') return std::nullopt;
        const std::optional<int> start = stepToAnnotation(decoding_->annotations(capture_), 0, state_.cursorIndex,
                                                          character == '>' ? AnnotationStep::Next : AnnotationStep::Previous);
        if (!start) return true;
        TimingViewState next = state_;
        moveCursorTo(next, *start, capture_, TRACE_COLUMNS);
        show(next);
        return true;
    }

    const Capture& capture_;
    ProtocolDecoding* decoding_;
    TimingViewState state_;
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

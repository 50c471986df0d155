/*
 * Keeps a waveform view on screen and changes it by key and mouse, in a fixed graphics picture or
 * a wide one laid out on terminal cells. Cursor, zoom, marker and channel input copies state_,
 * changes the copy and hands it to show, which redraws as little as it can. Actions that need the
 * text screen close graphics, run their prompt, open graphics again and redraw everything; a false
 * result means that graphics is closed and the view has ended. open has to come before the first
 * key, since it fills in state_. Both pictures share that state, refitted when the width changes.
 */
#include "views/timing_view.h"

#include <algorithm>
#include <optional>

#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/wide_picture.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
#include "views/go_to.h"
#include "views/pattern_search.h"
#include "views/timing_diagram.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"
#include "views/view_action_keys.h"
#include "views/wide_layout.h"
#include "views/wide_timing_window.h"

namespace zap {

namespace {

// Chosen with W; holds until the program ends.
bool wideChosen = false;

int longestName(const ChannelNames& names) {
    std::size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    return static_cast<int>(longest);
}

}  // namespace

void showTimingGraphicsError(int code) {
    // After a search the cursor stands at the end of its prompt.
    if (textScreen().cursorColumn() != 1) printFormatted("\n");
    printFormatted("graphics error: %s\n", grapherrormsg(code));
    printFormatted("press any key\n");
    waitForAnyKey();
}

// initgraph reports through graphresult, so the code is read straight after it; 0 means that
// graphics is open.
int openTimingGraphics() {
    std::int16_t driver = CGA_DRIVER_NUMBER;
    std::int16_t mode = CGA_HIGH_MODE;
    initgraph(&driver, &mode, "");
    return graphresult();
}

void chooseWideTimingPicture(bool wide) { wideChosen = wide; }

class TimingView::Impl {
public:
    Impl(const Capture& capture, const ChannelNames& names, ProtocolDecoding* decoding)
        : capture_(&capture), names_(names), decoding_(decoding) {}

    const Capture& capture() const { return *capture_; }

    // The same places from the new capture's trigger: a repeated capture
    // of the same settings shows where the last one did.
    void showCapture(const Capture& next) {
        // With the trigger at 1000 and then at 1200 the shift is 200, so a cursor at 1010 moves to
        // 1210 and stays ten samples after the trigger. The state saved for the fixed picture
        // moves too, or leaving the wide picture would compare places of two captures.
        const SampleIndex shift = next.clockOrigin - capture().clockOrigin;
        capture_ = &next;
        for (TimingViewState* kept : {&state_, &fixedState_}) {
            kept->leftIndex += shift;
            kept->cursorIndex += shift;
            if (kept->marker) *kept->marker += shift;
            if (kept->channel && *kept->channel >= next.channelCount) kept->channel.reset();
        }
        // Larger zoom numbers are coarser, and a shorter capture may not allow the present one.
        // The zoom is settled first because the number of samples in the window, which
        // keepViewInSamples has to fit, depends on it.
        state_.zoom = std::min(state_.zoom, coarsestZoomOf(next, columns()));
        keepViewInSamples(state_, columns(), next.sampleCount());
        redraw();
    }

    void setOwnerLine(const std::string& text) {
        if (text == ownerLine_) return;
        ownerLine_ = text;
        if (wide_) redrawWidePicture();
        else writeOwnerLine();
    }

    void open() {
        // The fixed picture's state comes first even when the wide one was chosen, because
        // enterWide saves state_ as the place to come back to.
        state_ = openingViewState(capture(), TRACE_COLUMNS);
        drawPicture(state_);
        if (wideChosen) enterWide();
    }

    // False when the view has ended.
    bool handleKey(KeyWord key) {
        // The terminal may have changed size while the key was awaited.
        if (wide_) fitWideWindow(currentWideColumns());
        if (key == KEY_MOUSE) return handlePointer(mouseEvent());
        if (const ActionKey* entry = findActionKey(TIMING_ACTION_KEYS, key)) {
            // onTextScreen and stepAnnotation use decoding_ without testing it, so the actions
            // that need it have to stop here. The key counts as handled and the view goes on.
            if (needsDecoding(entry->action) && decoding_ == nullptr) return true;
            return act(entry->action);
        }
        if (const ViewKey* entry = findViewKey(TIMING_KEYS, key)) {
            TimingViewState next = state_;
            applyViewMove(next, entry->action, capture(), columns());
            show(next);
        }
        return true;
    }

    // Cases that break leave their change in next for show to draw; cases that return do their own
    // drawing, if there is any. False ends the view.
    bool act(ViewAction action) {
        TimingViewState next = state_;
        switch (action) {
            case ViewAction::Leave: closegraph(); return false;
            case ViewAction::Search: return search();
            case ViewAction::WidePicture: togglePicture(); return true;
            case ViewAction::Decoders:
            case ViewAction::SearchAnnotations:
            case ViewAction::ChooseAnnotationRows: return onTextScreen(action);
            case ViewAction::NextAnnotation:
            case ViewAction::PreviousAnnotation: return stepAnnotation(action == ViewAction::NextAnnotation);
            case ViewAction::Help: return onTextScreen(action);
            case ViewAction::ZoomIn: zoomTo(next, next.zoom - 1, columns(), capture().sampleCount()); break;
            case ViewAction::ZoomOut: zoomTo(next, next.zoom + 1, columns(), capture().sampleCount()); break;
            case ViewAction::SetMarker: next.marker = next.cursorIndex; break;
            case ViewAction::ClearMarker: next.marker.reset(); break;
            case ViewAction::PreviousChange: jumpToChange(next, false, capture(), columns()); break;
            case ViewAction::NextChange: jumpToChange(next, true, capture(), columns()); break;
            case ViewAction::FindNext: return findNext();
            case ViewAction::GoTo: return goTo();
            // With three channels, Tab goes from none to 0, 1, 2 and back to none.
            case ViewAction::NextChannel:
                // Tab after the last channel puts the plain picture back.
                next.channel = !next.channel ? std::optional<int>(0)
                               : *next.channel + 1 < capture().channelCount ? std::optional<int>(*next.channel + 1)
                                                                           : std::nullopt;
                break;
            default: {
                // The selected channel's digit again puts the plain picture back.
                const std::optional<int> channel = selectedChannelOf(action);
                if (!channel || *channel >= capture().channelCount) return true;
                next.channel = next.channel == channel ? std::nullopt : channel;
                break;
            }
        }
        show(next);
        return true;
    }

    // The mouse: the pixel column of the window under the pointer, and what
    // the gesture does there.
    bool handlePointer(const MouseEvent& event) {
        const MouseBinding<PointerAction>* entry = findMouseBinding(TIMING_MOUSE, event);
        if (entry == nullptr) return true;
        const std::optional<SampleIndex> column = pointerColumn(event);
        if (!column) return true;
        const SampleIndex count = capture().sampleCount();
        TimingViewState next = state_;
        // The column is turned into a sample by way of the window's place, so the window has to
        // lie inside the samples before that.
        keepViewInSamples(next, columns(), count);
        switch (entry->action) {
            case PointerAction::PlaceCursor:
                moveCursorTo(next, sampleAtColumn(next, *column, columns(), count), capture(), columns());
                break;
            case PointerAction::PlaceMarker: next.marker = sampleAtColumn(next, *column, columns(), count); break;
            case PointerAction::ZoomIn: zoomAround(next, next.zoom - 1, *column, columns(), count); break;
            case PointerAction::ZoomOut: zoomAround(next, next.zoom + 1, *column, columns(), count); break;
            case PointerAction::SelectRow: return true;
        }
        show(next);
        return true;
    }

    // The result is in the units of columns(), counted from the first trace column, whichever
    // picture is shown; a pointer off the traces gives no value.
    std::optional<SampleIndex> pointerColumn(const MouseEvent& event) const {
        if (wide_) {
            if (!wideLayout_) return std::nullopt;
            // event.column counts from 1. With 10 label columns, terminal column 16 is cell 5 and
            // gives dot column 11.
            const int cell = event.column - 1 - wideLayout_->labelColumns;
            if (cell < 0 || cell >= wideLayout_->traceColumns()) return std::nullopt;
            // Two dot columns to a cell: the pointer is in the middle of one.
            return SampleIndex{2} * cell + 1;
        }
        const std::optional<PicturePixel> pixel = fixedPicturePixelAt(event.column, event.row);
        // To the left of x = 20 are the channel labels, not samples.
        if (!pixel || pixel->x < TRACE_LEFT_X) return std::nullopt;
        return SampleIndex{pixel->x - TRACE_LEFT_X};
    }

    std::vector<HelpLine> helpLines() const {
        std::vector<ActionKey> offered;
        for (const ActionKey& entry : TIMING_ACTION_KEYS)
            if (decoding_ != nullptr || !needsDecoding(entry.action)) offered.push_back(entry);
        std::vector<HelpLine> lines;
        appendKeyHelp(lines, offered);
        appendKeyHelp(lines, TIMING_KEYS);
        appendMouseHelp(lines, TIMING_MOUSE);
        return lines;
    }

    // The pixel columns the state's functions page by: the fixed picture's
    // traces, or two braille dots to each cell of the wide picture's.
    int columns() const { return wide_ ? wideColumns_ : TRACE_COLUMNS; }

    void togglePicture() {
        // Read before the switch changes wide_, so this is the picture being entered; the next
        // view opens with it.
        wideChosen = !wide_;
        if (wide_) leaveWide();
        else enterWide();
    }

    void enterWide() {
        // Saved before fitWideWindow can move leftIndex, so that leaveWide can put the same window
        // back.
        fixedState_ = state_;
        wide_ = true;
        fitWideWindow(currentWideColumns());
        showWide();
    }

    void showWide() {
        showWidePicture([this](const WideGrid& grid, WideScene& scene) { paintWide(grid, scene); });
    }

    void leaveWide() {
        wide_ = false;
        // W twice comes back to the same fixed window when the cursor is still in it.
        const Paging fixed = timingPagingOf(state_, TRACE_COLUMNS, capture().sampleCount());
        // A window saved at 1000 with 310 positions is taken back for a cursor from 1000 to 1309
        // at the same zoom. fittedColumns_ is set along with it, so fitWindow sees no change of
        // width and does not shift leftIndex again; otherwise fitWindow converts the wide window.
        if (state_.zoom == fixedState_.zoom && state_.cursorIndex >= fixedState_.leftIndex &&
            state_.cursorIndex < fixedState_.leftIndex + fixed.positions) {
            state_.leftIndex = fixedState_.leftIndex;
            fittedColumns_ = TRACE_COLUMNS;
        }
        fitWindow(TRACE_COLUMNS);
        showFixedPicture();
        drawPicture(state_);
    }

    std::optional<WideLayout> layoutFor(const WideGrid& grid) const {
        return wideLayoutFor(grid.columns, grid.rows, longestName(names_), annotationRows(), capture().channelCount,
                             longestRowLabel());
    }

    int currentWideColumns() const {
        ConsoleDriver* driver = consoleDriver();
        const std::optional<PictureCaps> caps = driver != nullptr ? driver->pictureCaps() : std::nullopt;
        // Without a driver, picture support or a layout that fits, the last known width stays, so
        // the window does not move.
        if (!caps) return wideColumns_;
        const std::optional<WideLayout> layout = layoutFor(wideGridFor(*caps));
        return layout ? 2 * layout->traceColumns() : wideColumns_;
    }

    // Another width: the cursor keeps its sample, and its place in the window as far as the samples allow.
    void fitWindow(int newColumns) {
        // The widths are compared in samples, since two column counts can show the same number of
        // them. before has to be worked out from the old fittedColumns_, ahead of its update.
        const SampleIndex count = capture().sampleCount();
        const SampleIndex before = windowSamples(fittedColumns_, state_.zoom, count);
        const SampleIndex after = windowSamples(newColumns, state_.zoom, count);
        if (before != after) state_.leftIndex = wideWindowLeft(state_.leftIndex, before, after, state_.cursorIndex, count);
        fittedColumns_ = newColumns;
        keepViewInSamples(state_, newColumns, count);
    }

    void fitWideWindow(int newColumns) {
        // wideColumns_ is what columns() returns for the wide picture, so it is set even when no
        // refit follows. An unchanged width ends here, which matters because handleKey calls this
        // on each key.
        wideColumns_ = newColumns;
        if (fittedColumns_ != newColumns) fitWindow(newColumns);
    }

    void paintWide(const WideGrid& grid, WideScene& scene) {
        const std::optional<WideLayout> layout = layoutFor(grid);
        // Kept even when empty: pointerColumn then ignores clicks on a picture that is only a
        // message.
        wideLayout_ = layout;
        if (!layout) {
            scene.reset(grid.columns, grid.rows, grid.cellWidth, grid.cellHeight, 0, 0, 0, 0);
            scene.write(0, 0, "The wide picture needs a terminal of 80x24.");
            return;
        }
        // The state is fitted to the width being painted before the scene is made from it; this
        // grid may differ from the one handleKey measured.
        fitWideWindow(2 * layout->traceColumns());
        WideTimingState shown = wideTimingState(capture(), state_, wideColumns_);
        shown.ownerLine = ownerLine_;
        paintWideTiming(capture(), names_, shown, *layout, grid, scene, annotations());
    }

    // The owner's line in the fixed picture, where a capture without a
    // trigger says so, under the readout.
    void writeOwnerLine() const {
        if (ownerLine_.empty()) return;
        setwritemode(COPY_PUT);
        // The band is cleared first because outtextxy draws only the letters' own pixels, and an
        // earlier, longer text would show beside them.
        setfillstyle(EMPTY_FILL, 0);
        bar(0, NO_TRIGGER_Y, GRAPHICS_WIDTH - 1, NO_TRIGGER_Y + textheight(ownerLine_.c_str()));
        outtextxy(SCREEN_CENTRE_X - textwidth(ownerLine_.c_str()) / 2, NO_TRIGGER_Y, ownerLine_.c_str());
    }

    // The decoders' annotations, or none without decoding.
    const Annotations* annotations() const {
        // Asked for on each use and not kept, so a drawing after a change of setting works from
        // what decoding_ gives then.
        return decoding_ != nullptr ? &decoding_->annotations(capture()) : nullptr;
    }
    int longestRowLabel() const {
        const Annotations* shown = annotations();
        // The extra 1 below is for a separator between the decoder's id and the row's id; without
        // rows the length is 0.
        std::size_t longest = 0;
        if (shown != nullptr)
            for (const AnnotationRow& row : shown->rows) longest = std::max(longest, row.decoderId.size() + 1 + row.rowId.size());
        return static_cast<int>(longest);
    }
    int annotationRows() const {
        const Annotations* shown = annotations();
        return shown != nullptr ? static_cast<int>(shown->rows.size()) : 0;
    }

    // A cursor step rewrites the cursor and the rows alone; anything else
    // draws the picture again.
    void show(const TimingViewState& next) {
        if (wide_) {
            state_ = next;
            redrawWidePicture();
            return;
        }
        // stepped is the present state with just the cursor replaced, so it equals next exactly
        // when nothing else changed.
        TimingViewState stepped = state_;
        stepped.cursorIndex = next.cursorIndex;
        if (next == stepped) {
            if (next.cursorIndex == state_.cursorIndex) return;
            // The first call takes the old cursor away and the second draws the new one, which
            // works only while state_ still holds the old place.
            toggleTimingCursor(state_, capture().sampleCount());
            toggleTimingCursor(next, capture().sampleCount());
            writeTimingRows(capture(), next);
        } else {
            drawPicture(next);
        }
        state_ = next;
    }

    // Graphics closes for the text screen and opens again; false when it cannot.
    bool reopenTimingGraphics() {
        if (const int code = openTimingGraphics(); code != 0) {
            showTimingGraphicsError(code);
            return false;
        }
        return true;
    }

    bool search() {
        closegraph();
        const SampleIndex result = searchSamples(capture(), state_.cursorIndex);
        if (!reopenTimingGraphics()) return false;
        // The picture is gone with the closed graphics, so state_ is changed directly and redrawn
        // whole; show would draw only differences.
        placeSearchResult(state_, result, capture(), columns());
        redraw();
        return true;
    }

    bool findNext() {
        if (!lastSearchRequest()) return true;
        if (const std::optional<SampleIndex> found = findNextMatch(capture(), state_.cursorIndex)) {
            TimingViewState next = state_;
            placeSearchResult(next, *found, capture(), columns());
            show(next);
            return true;
        }
        closegraph();
        clearScreen();
        showNotFound();
        if (!reopenTimingGraphics()) return false;
        redraw();
        return true;
    }

    bool goTo() {
        closegraph();
        const std::optional<SampleIndex> place = askGoTo(capture());
        if (!reopenTimingGraphics()) return false;
        // Without an answer the cursor stays, but the picture still has to be drawn again.
        if (place) moveCursorTo(state_, *place, capture(), columns());
        redraw();
        return true;
    }

    // After graphics opened again: the picture in use, whole.
    void redraw() {
        if (wide_) showWide();
        else drawPicture(state_);
    }

    // The fixed picture, with the annotation rows when there is decoding.
    void drawPicture(const TimingViewState& state) {
        drawTimingPicture(capture(), state, annotations());
        writeOwnerLine();
    }

    // D, A, R and ?: a screen of text, then the picture again; false when
    // graphics cannot open again.
    bool onTextScreen(ViewAction action) {
        closegraph();
        // A result still equal to from means that there is nowhere to move, as after the actions
        // that are no search, and the window is then left as it is.
        const SampleIndex from = state_.cursorIndex;
        SampleIndex result = from;
        switch (action) {
            case ViewAction::Decoders: decoding_->editSetting(capture()); break;
            case ViewAction::SearchAnnotations: result = searchAnnotations(decoding_->annotations(capture()), from); break;
            case ViewAction::ChooseAnnotationRows: decoding_->chooseRows(capture()); break;
            default: {
                const std::vector<HelpLine> lines = helpLines();
                showKeyHelp(wide_ ? "WIDE TIMING PICTURE" : "TIMING DIAGRAM", lines);
                break;
            }
        }
        if (!reopenTimingGraphics()) return false;
        if (result != from) placeSearchResult(state_, result, capture(), columns());
        redraw();
        return true;
    }

    // > and <: the top row's next or previous annotation.
    bool stepAnnotation(bool next) {
        // Row 0 is the top row. When there is no annotation to step to, the picture stays
        // untouched.
        const std::optional<SampleIndex> start = stepToAnnotation(decoding_->annotations(capture()), 0, state_.cursorIndex,
                                                                  next ? AnnotationStep::Next : AnnotationStep::Previous);
        if (!start) return true;
        TimingViewState moved = state_;
        moveCursorTo(moved, *start, capture(), columns());
        show(moved);
        return true;
    }

    // A pointer, since showCapture replaces it. The capture belongs to the caller and has to
    // outlive its use here, as do the names and the decoding.
    const Capture* capture_;
    const ChannelNames& names_;
    ProtocolDecoding* decoding_;
    std::string ownerLine_;
    TimingViewState state_;
    // The state as the fixed picture last showed it.
    TimingViewState fixedState_;
    bool wide_ = false;
    // The wide picture's layout as last painted, for the mouse.
    std::optional<WideLayout> wideLayout_;
    int wideColumns_ = TRACE_COLUMNS;
    // The width the state was last kept in.
    int fittedColumns_ = TRACE_COLUMNS;
};


TimingView::TimingView(const Capture& capture, const ChannelNames& names, ProtocolDecoding* decoding)
    : impl_(std::make_unique<Impl>(capture, names, decoding)) {}
// Here Impl is a complete type, which deleting it needs. Nothing here closes graphics; an owner
// that stops before handleKey returns false has to do so.
TimingView::~TimingView() = default;
void TimingView::open() { impl_->open(); }
bool TimingView::handleKey(KeyWord key) { return impl_->handleKey(key); }
void TimingView::showCapture(const Capture& capture) { impl_->showCapture(capture); }
void TimingView::setOwnerLine(const std::string& text) { impl_->setOwnerLine(text); }
const TimingViewState& TimingView::state() const { return impl_->state_; }
std::vector<HelpLine> TimingView::helpLines() const { return impl_->helpLines(); }

}  // namespace zap

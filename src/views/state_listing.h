#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/annotation.h"
#include "model/capture.h"
#include "platform/console/mouse_bindings.h"
#include "views/paging.h"
#include "views/protocol_decoding.h"
#include "views/view_action_keys.h"

namespace zap {

inline constexpr int LISTING_ROWS = 24;
inline constexpr int LISTING_STEP = 20;
// The sample that opens on the 13th row, and the row a search result lands on.
inline constexpr int LISTING_CENTRE_ROW = 12;

// Right of everything a row shows: a capture without a trigger says so at
// the end of the heading row, and a sample whose timer delivery came late is
// marked.
inline constexpr int LISTING_NOTE_COLUMN = 70;
inline constexpr const char* LISTING_NO_TRIGGER_NOTE = "NO TRIGGER";
inline constexpr const char* LISTING_LATE_MARK = "  *";

// A page of `rows` rows under the heading: 24 on a screen of 25 rows, 23
// on one of 24, with the same step and the same 13th row.
constexpr Paging listingPaging(int rows) { return Paging{rows, LISTING_STEP, LISTING_CENTRE_ROW, rows}; }
inline constexpr Paging LISTING_PAGING = listingPaging(LISTING_ROWS);

// Up and Down do nothing.
inline constexpr std::array<ViewKey, 5> LISTING_KEYS{{
    {KeyMatch::ScanCode, KEY_HOME, ViewMove::Home, "the first captured sample"},
    {KeyMatch::ScanCode, KEY_PGUP, ViewMove::PageUp, "20 rows back"},
    {KeyMatch::ScanCode, KEY_KEYPAD5, ViewMove::Centre, "back around the trigger"},
    {KeyMatch::ScanCode, KEY_END, ViewMove::End, "the last page"},
    {KeyMatch::ScanCode, KEY_PGDN, ViewMove::PageDown, "20 rows on"},
}};

// The listing's other keys, looked at before the paging keys; the
// measuring keys as in the timing view.
inline constexpr std::array<ActionKey, 11> LISTING_ACTION_KEYS{{
    {KeyMatch::Character, characterOf(KEY_ESC), ViewAction::Leave, "back to the main menu"},
    {KeyMatch::Letter, 'S', ViewAction::Search, "search for a 0/1/X pattern (F/R: forward, reverse)"},
    {KeyMatch::Letter, 'N', ViewAction::FindNext, "the last search's next occurrence"},
    {KeyMatch::Letter, 'G', ViewAction::GoTo, "go to a sample, clock or time"},
    {KeyMatch::Letter, 'M', ViewAction::SetMarker, "mark the 13th row's sample: times from it"},
    {KeyMatch::Word, KEY_BACKSPACE, ViewAction::ClearMarker, "remove the mark"},
    {KeyMatch::ScanCode, KEY_DELETE, ViewAction::ClearMarker, "remove the mark"},
    {KeyMatch::Letter, 'D', ViewAction::Decoders, "protocol decoders"},
    {KeyMatch::Letter, 'A', ViewAction::SearchAnnotations, "search the annotations for a text"},
    {KeyMatch::Letter, 'R', ViewAction::ChooseAnnotationRows, "which annotation rows show, in which order"},
    {KeyMatch::Character, '?', ViewAction::Help, "these keys"},
}};

// A click on a row where the terminal reports the mouse.
inline constexpr std::array<MouseBinding<PointerAction>, 1> LISTING_MOUSE{{
    {MouseGesture::Click, PointerAction::SelectRow, "the row clicked to the 13th row (as a search result lands)"},
}};

// With a mark, each row also shows its time from the marked sample, in ms.
inline constexpr const char* MARK_HEADING = "FROM MARK";
inline constexpr const char* MARK_TIME_FORMAT = "   %+11.3f";

// The texts of the annotations that start at index, top row first, each as
// long as the room left allows (at most width characters in all); empty
// when none starts there.
std::string listingAnnotationText(const Annotations& annotations, SampleIndex index, int width);

void drawListingPage(const Capture& capture, SampleIndex topIndex);
// With annotations, each row that starts one carries its texts on the right,
// after the time from the mark when there is one.
void drawListingPage(const Capture& capture, SampleIndex topIndex, std::optional<SampleIndex> markIndex,
                     const Annotations* annotations = nullptr);
// With decoding, D opens the decoder line and A searches the annotations.
void showStateListing(const Capture& capture, ProtocolDecoding* decoding = nullptr);

}  // namespace zap

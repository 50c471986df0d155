#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/annotation.h"
#include "model/capture.h"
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

inline constexpr Paging LISTING_PAGING{LISTING_ROWS, LISTING_STEP, LISTING_CENTRE_ROW, LISTING_ROWS};

// Up and Down do nothing.
inline constexpr std::array<ViewKey, 5> LISTING_KEYS{{
    {scanCodeOf(KEY_HOME), ViewMove::Home},
    {scanCodeOf(KEY_PGUP), ViewMove::PageUp},
    {scanCodeOf(KEY_KEYPAD5), ViewMove::Centre},
    {scanCodeOf(KEY_END), ViewMove::End},
    {scanCodeOf(KEY_PGDN), ViewMove::PageDown},
}};

// The listing's measuring keys, as in the timing view.
inline constexpr std::array<ActionKey, 5> LISTING_ACTION_KEYS{{
    {KeyMatch::Letter, 'M', ViewAction::SetMarker},
    {KeyMatch::Word, KEY_BACKSPACE, ViewAction::ClearMarker},
    {KeyMatch::ScanCode, KEY_DELETE, ViewAction::ClearMarker},
    {KeyMatch::Letter, 'N', ViewAction::FindNext},
    {KeyMatch::Letter, 'G', ViewAction::GoTo},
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

#pragma once

#include <array>
#include <cstdint>

#include "model/capture.h"
#include "views/paging.h"

namespace zap {

inline constexpr int LISTING_ROWS = 24;
inline constexpr int LISTING_STEP = 20;
// The sample that opens on the 13th row, and the row a search result lands on.
inline constexpr int LISTING_CENTRE_ROW = 12;

// In the columns right of the rows: a capture without a trigger says so on
// the heading row, and a sample whose timer delivery came late is marked.
inline constexpr int LISTING_NOTE_COLUMN = 50;
inline constexpr const char* LISTING_NO_TRIGGER_NOTE = "NO TRIGGER - STOPPED BY KEY";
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

void drawListingPage(const Capture& capture, std::int16_t topIndex);
void showStateListing(const Capture& capture);

}  // namespace zap

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/annotation.h"
#include "model/capture.h"
#include "views/paging.h"
#include "views/protocol_decoding.h"

namespace zap {

inline constexpr int LISTING_ROWS = 24;
inline constexpr int LISTING_STEP = 20;
// The sample that opens on the 13th row, and the row a search result lands on.
inline constexpr int LISTING_CENTRE_ROW = 12;

inline constexpr Paging LISTING_PAGING{LISTING_ROWS, LISTING_STEP, LISTING_CENTRE_ROW, LISTING_ROWS};

// Up and Down do nothing.
inline constexpr std::array<ViewKey, 5> LISTING_KEYS{{
    {scanCodeOf(KEY_HOME), ViewMove::Home},
    {scanCodeOf(KEY_PGUP), ViewMove::PageUp},
    {scanCodeOf(KEY_KEYPAD5), ViewMove::Centre},
    {scanCodeOf(KEY_END), ViewMove::End},
    {scanCodeOf(KEY_PGDN), ViewMove::PageDown},
}};

// Where a row's annotations start, and how far they may reach.
inline constexpr int LISTING_ANNOTATION_COLUMN = 50;
inline constexpr int LISTING_ANNOTATION_WIDTH = 80 - LISTING_ANNOTATION_COLUMN;

// The texts of the annotations that start at index, top row first, each as
// long as the room left allows; empty when none starts there.
std::string listingAnnotationText(const Annotations& annotations, int index);

// With annotations, each row that starts one carries its text on the right.
void drawListingPage(const Capture& capture, std::int16_t topIndex, const Annotations* annotations = nullptr);
// With decoding, D opens the decoder line and A searches the annotations.
void showStateListing(const Capture& capture, ProtocolDecoding* decoding = nullptr);

}  // namespace zap

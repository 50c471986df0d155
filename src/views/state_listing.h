#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/annotation.h"
#include "model/capture.h"
#include "views/protocol_decoding.h"

namespace zap {

inline constexpr int LISTING_ROWS = 24;
inline constexpr int LISTING_STEP = 20;
// The sample that opens on the 13th row, and the row a search result lands on.
inline constexpr int LISTING_CENTRE_ROW = 12;
inline constexpr int LISTING_HOME_INDEX = TRIGGER_INDEX - LISTING_CENTRE_ROW;
// Highest page whose 24 rows all lie inside the sample array.
inline constexpr int LISTING_LAST_TOP = RING_SIZE - LISTING_ROWS;

enum class ListingMove { Home, PageUp, Centre, End, PageDown, Stay };

struct ListingKey {
    std::uint8_t scanCode;
    ListingMove move;
};

// Matched on the scan code alone, so keypad digits with Num Lock page too.
inline constexpr std::array<ListingKey, 7> LISTING_KEYS{{
    {0x47, ListingMove::Home},
    {0x49, ListingMove::PageUp},
    {0x4C, ListingMove::Centre},
    {0x4F, ListingMove::End},
    {0x51, ListingMove::PageDown},
    {0x48, ListingMove::Stay},
    {0x50, ListingMove::Stay},
}};

// Whatever firstIndex and lastIndex hold, a page lies inside the array.
constexpr std::int16_t keepPageInSamples(int topIndex) {
    if (topIndex < 0) return 0;
    if (topIndex > LISTING_LAST_TOP) return static_cast<std::int16_t>(LISTING_LAST_TOP);
    return static_cast<std::int16_t>(topIndex);
}

// The page of a newly opened listing (and of the keypad centre key).
std::int16_t listingOpeningTop(int firstIndex);
// The page after a paging key.
std::int16_t listingTopAfterMove(ListingMove move, int topIndex, int firstIndex, int lastIndex);
// The page that puts a search result on the 13th row, within the bounds.
std::int16_t listingTopForResult(int result, int firstIndex, int lastIndex);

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

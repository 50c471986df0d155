/*
 * Checks how annotations are shown over a capture: the text chosen for a given room, the marks of
 * the graphics band, steps and searches from one annotation to another, and the texts added to the
 * state listing. Apart from the text fitting, a test builds an Annotations set with annotation(),
 * hands it to the view code with a sample to start from, and compares the marks, pixels, indexes
 * or screen rows that come back. The listing tests draw a page without annotations first and use
 * its rows as the baseline for the second drawing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "views/annotation_band.h"
#include "views/annotation_search.h"
#include "views/start_up_state.h"
#include "views/state_listing.h"
#include "views/timing_view_state.h"
#include "views/timing_window.h"
#include "views/timing_zoom.h"

namespace zap {
namespace {

// Texts go from the longest variant to the shortest; the two fixed strings play no part in what is
// checked here.
Annotation annotation(SampleIndex start, SampleIndex end, int row, std::vector<std::string> texts) {
    return Annotation{start, end, row, "uart", "rx-data", std::move(texts)};
}

TEST(AnnotationText, TakesTheLongestVariantThatFitsThenCuts) {
    const std::vector<std::string> startBit{"Start bit", "Start", "S"};
    struct Case {
        std::vector<std::string> texts;
        std::size_t room;
        const char* shown;
    };
    // "Start bit" has 9 characters: room 9 takes it whole, room 8 falls back to "Start". With no
    // shorter variant, "Parity error" is cut to its first 6. Literals such as "\xB0" "C" are split
    // because C is a hex digit and would otherwise join the escape.
    const Case cases[] = {
        {startBit, 20, "Start bit"}, {startBit, 9, "Start bit"}, {startBit, 8, "Start"}, {startBit, 1, "S"},
        {startBit, 0, ""},           {{"Parity error"}, 6, "Parity"}, {{}, 5, ""},
        // Characters beyond ASCII count as one each, shown as '?'.
        {{"25 \xC2\xB0" "C"}, 4, "25 ?"}, {{"25 \xC2\xB0" "C"}, 5, "25 ?C"},
        // A text from a device is data: controls, C1 and line ends never reach the screen as such.
        {{"A\x1b]0;t\x07\xc2\x9b" "B\nC"}, 40, "A\\x1b]0;t\\x07\\xc2\\x9bB\\x0aC"},
        {{"\x1b]52;c;aGk=\x07"}, 40, "\\x1b]52;c;aGk=\\x07"},
    };
    for (const Case& c : cases) EXPECT_EQ(fitAnnotationText(c.texts, c.room), c.shown) << c.room;
}

TEST(AnnotationBand, PlacesEachAnnotationOverItsSamplesInItsRow) {
    const int left = 1000;
    Annotations annotations;
    // At two pixels a sample from x 20, the window holds samples 1000 to 1309. Rows count from 0,
    // so row ANNOTATION_ROWS_SHOWN is the first one that gets no mark.
    annotations.assign({
        annotation(990, 1010, 0, {"Start bit", "Start", "S"}),  // runs in from the left
        annotation(1100, 1180, 1, {"48"}),
        annotation(1250, 1400, 0, {"Stop bit", "Stop", "T"}),  // runs out on the right
        annotation(2000, 2100, 0, {"later"}),                  // outside the window
        annotation(1100, 1180, ANNOTATION_ROWS_SHOWN, {"hidden"}),  // below the band
    });
    const std::vector<AnnotationMark> marks = annotationMarks(annotations, left);
    ASSERT_EQ(marks.size(), 3u);
    // 20 positions of 2 pixels: 39 pixels, room for 4 characters.
    EXPECT_EQ(marks[0], (AnnotationMark{20, 39, ANNOTATION_BAND_TOP_Y, true, false, 26, "S"}));
    EXPECT_EQ(marks[1].x1, positionX(1100, left));
    // The end sample is exclusive and x2 inclusive, hence the 1 taken off: the mark runs from 220
    // to 379 and a neighbour starting at sample 1180 would not overlap it.
    EXPECT_EQ(marks[1].x2, positionX(1180, left) - 1);
    EXPECT_EQ(marks[1].y, ANNOTATION_BAND_TOP_Y + ANNOTATION_ROW_HEIGHT);
    EXPECT_EQ(marks[1].text, "48");
    // Centred text: two characters of 8 pixels are 16 wide, so it starts 8 left of the middle, at
    // 300 - 8 = 292.
    EXPECT_EQ(marks[1].textX, (marks[1].x1 + marks[1].x2 + 1) / 2 - 8);
    EXPECT_EQ(marks[2].x2, 639);
    EXPECT_TRUE(marks[2].openRight);
    // Only samples 1250 to 1309 are visible, but their 120 pixels still hold the 64 of the longest
    // variant.
    EXPECT_EQ(marks[2].text, "Stop bit");
}

TEST(AnnotationBand, DrawsTheTextUnderTheTraces) {
    Annotations annotations;
    annotations.assign({annotation(1100, 1180, 0, {"48"})});
    std::int16_t driver = CGA_DRIVER_NUMBER;
    std::int16_t mode = CGA_HIGH_MODE;
    registerbgidriver(&CGA_DRIVER_IMAGE);
    initgraph(&driver, &mode, "");
    // The pixel checks below need a blank picture, since any lit pixel counts.
    cleardevice();
    TimingViewState state;
    state.leftIndex = 1000;
    drawAnnotationBand(annotations, state);
    const int x1 = positionX(1100, 1000);
    const int bottom = ANNOTATION_BAND_TOP_Y + ANNOTATION_ROW_HEIGHT - 6;
    EXPECT_TRUE(graphicsPixel(x1, bottom));
    EXPECT_TRUE(graphicsPixel(x1, ANNOTATION_BAND_TOP_Y));
    // Counts lit pixels between the mark's side edges, two pixels in from each, so that what is
    // found is the text and not the outline. The limit of 10 leaves the exact shape of the
    // characters open.
    int textPixels = 0;
    for (int x = x1 + 2; x < positionX(1180, 1000) - 2; ++x)
        for (int y = ANNOTATION_BAND_TOP_Y + 1; y < ANNOTATION_BAND_TOP_Y + 9; ++y) textPixels += graphicsPixel(x, y) ? 1 : 0;
    EXPECT_GT(textPixels, 10);
    // Nothing above the band, where the traces are.
    for (int x = 0; x < 640; ++x)
        for (int y = 40; y < ANNOTATION_BAND_TOP_Y; ++y) ASSERT_FALSE(graphicsPixel(x, y)) << x << "," << y;
    closegraph();
}

TEST(AnnotationSteps, MoveThroughOneRowAndFindText) {
    Annotations annotations;
    annotations.assign({annotation(100, 120, 0, {"Start bit"}), annotation(120, 280, 1, {"5A"}),
                               annotation(120, 140, 0, {"0"}), annotation(300, 320, 0, {"Stop bit"}),
                               annotation(400, 560, 1, {"4C", "L"})});
    struct Case {
        int from;
        AnnotationStep step;
        std::optional<int> expected;
    };
    // A step goes by start sample and strictly past the given one, within the row asked for: from
    // 130, inside the annotation at 120, the next is 300. From 300 there is no next, although row
    // 1 has one at 400.
    const Case steps[] = {
        {0, AnnotationStep::Next, 100},      {100, AnnotationStep::Next, 120},  {130, AnnotationStep::Next, 300},
        {300, AnnotationStep::Next, std::nullopt}, {300, AnnotationStep::Previous, 120},
        {100, AnnotationStep::Previous, std::nullopt},
    };
    for (const Case& c : steps) EXPECT_EQ(stepToAnnotation(annotations, 0, c.from, c.step), c.expected) << c.from;

    // The search ignores case, looks in both rows and accepts part of a text.
    EXPECT_EQ(findAnnotation(annotations, 0, "5a"), 120);
    EXPECT_EQ(findAnnotation(annotations, 120, "5A"), std::nullopt);  // not the one it starts at
    EXPECT_EQ(findAnnotation(annotations, 0, "stop"), 300);
    EXPECT_EQ(findAnnotation(annotations, 0, "L"), 400);  // a shorter variant counts
    EXPECT_EQ(findAnnotation(annotations, 0, ""), std::nullopt);
}

class AnnotatedListingTest : public testing::StartUpStateTest {};

TEST_F(AnnotatedListingTest, RowsCarryTheAnnotationsThatStartThereAndNothingElseChanges) {
    const SampleIndex top = LISTING_PAGING.opening(state().capture.firstIndex);
    drawListingPage(state().capture, static_cast<std::int16_t>(top));
    std::vector<std::string> plain;
    // Screen rows count from 1, the vector from 0.
    for (int r = 1; r <= 25; ++r) plain.push_back(textScreen().rowText(r));

    Annotations annotations;
    annotations.assign({annotation(top + 2, top + 30, 0, {"Start bit", "Start", "S"}),
                               annotation(top + 2, top + 30, 1, {"a long text that will not fit here at all", "long"}),
                               annotation(top + 5, top + 9, 0, {"5A"}), annotation(top + 40, top + 50, 0, {"later"})});
    drawListingPage(state().capture, static_cast<std::int16_t>(top), std::nullopt, &annotations);
    for (int r = 1; r <= 25; ++r) {
        const std::string row = textScreen().rowText(r);
        const std::string& before = plain[static_cast<std::size_t>(r - 1)];
        // Row 1 is the heading and row 2 shows sample top, so top + 2 stands on row 4. The last
        // row shows top + 23, which leaves the annotation at top + 40 off the page.
        const SampleIndex index = top + r - 2;
        // Two spaces set the texts off from the row and one parts them. The second annotation's
        // long variant does not fit in what "Start bit" leaves, so its short one is shown.
        if (index == top + 2) EXPECT_EQ(row, before + "  Start bit long") << r;
        else if (index == top + 5) EXPECT_EQ(row, before + "  5A") << r;
        else EXPECT_EQ(row, before) << r;
    }
    // Sample top + 3 lies inside two annotations, but none starts there.
    EXPECT_EQ(listingAnnotationText(annotations, top + 3, 30), "");
    // A row's texts stop at the screen's edge.
    Annotations many;
    for (int k = 0; k < 8; ++k) many.add(annotation(10, 20, k, {"Frame error", "FE"}));
    many.finish();
    const std::string crowded = listingAnnotationText(many, 10, 30);
    EXPECT_LE(crowded.size(), 30u);
    // rfind with position 0 tests for a prefix. Eight full texts would take 95 characters; two
    // take 23 of the 30.
    EXPECT_EQ(crowded.rfind("Frame error Frame error", 0), 0u) << crowded;
}

TEST_F(AnnotatedListingTest, WithAMarkTheAnnotationsFollowItsTime) {
    const SampleIndex top = LISTING_PAGING.opening(state().capture.firstIndex);
    Annotations annotations;
    annotations.assign({annotation(top + 2, top + 30, 0, {"Start bit", "Start", "S"})});
    drawListingPage(state().capture, static_cast<std::int16_t>(top), top + 12);
    const std::string marked = textScreen().rowText(4);
    drawListingPage(state().capture, static_cast<std::int16_t>(top), top + 12, &annotations);
    // 61 characters of row and time leave 16 after the gap: "Start bit" fits.
    EXPECT_EQ(textScreen().rowText(4), marked + "  Start bit");
    // Fails if anything was added to row 5: the cut at the unannotated length of row 4 would then
    // drop it and the two strings would differ.
    EXPECT_EQ(textScreen().rowText(5), std::string(textScreen().rowText(5)).substr(0, marked.size()));
}

TEST(AnnotationBand, FollowsTheZoomLevel) {
    Annotations annotations;
    annotations.assign({annotation(1100, 1180, 0, {"48"})});
    const std::vector<AnnotationMark> opening = annotationMarks(annotations, 1000);
    const std::vector<AnnotationMark> oneToOne = annotationMarks(annotations, 1000, ONE_TO_ONE_ZOOM);
    const std::vector<AnnotationMark> coarsest = annotationMarks(annotations, 0, COARSEST_ZOOM);
    ASSERT_EQ(opening.size(), 1u);
    ASSERT_EQ(oneToOne.size(), 1u);
    ASSERT_EQ(coarsest.size(), 1u);
    EXPECT_EQ(opening[0].x2 - opening[0].x1 + 1, 160);
    EXPECT_EQ(oneToOne[0].x1, TRACE_LEFT_X + 100);
    EXPECT_EQ(oneToOne[0].x2 - oneToOne[0].x1 + 1, 80);
    // 16 samples a column: the whole array on the picture, 5 columns for 80 samples.
    EXPECT_EQ(coarsest[0].x1, TRACE_LEFT_X + 1100 / 16);
    // Sample 1100 falls in column 68 and the exclusive end 1180 in column 73, so columns 68 to 72
    // are covered. Five pixels cannot hold one 8-pixel character, and the text is empty.
    EXPECT_EQ(coarsest[0].x2 - coarsest[0].x1 + 1, 5);
    EXPECT_EQ(coarsest[0].text, "");
}

}  // namespace
}  // namespace zap

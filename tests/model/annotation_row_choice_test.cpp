/*
 * Checks how rows of decoded annotations are labelled to fit a width, ordered and hidden.
 * choiceOverRows fits a list of rows with shown flags to the rows a decode has, and
 * shownAnnotations applies such a list to the annotations. Rows are matched by decoder and row
 * name, so a choice can be carried to another decode.
 */
#include "model/annotation_row_choice.h"

#include <gtest/gtest.h>

namespace zap {
namespace {

// The full "uart rx-data" needs 12 characters. At 11 the words before the last hyphen shrink to
// initials, at 10 the decoder name goes too, and at 4 the remainder is cut off.
TEST(AnnotationRowLabel, NamesTheDecoderShortenedOnlyWhereThereIsNoRoom) {
    struct Case {
        const char* decoder;
        const char* row;
        std::size_t width;
        const char* label;
    } const cases[] = {
        {"uart", "rx-data", 20, "uart rx-data"},
        {"uart", "rx-data", 12, "uart rx-data"},
        {"uart", "rx-data", 11, "uart r-data"},
        {"uart", "rx-data", 10, "r-data"},
        {"uart", "rx-data", 4, "r-da"},
        {"spi", "mosi-transfer", 14, "spi m-transfer"},
        {"i2c", "address-read-write", 13, "i2c a-r-write"},
        {"i2c", "address-read-write", 12, "a-r-write"},
        {"can", "fields", 10, "can fields"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(annotationRowLabel(AnnotationRow{c.decoder, c.row}, c.width), c.label) << c.row << " in " << c.width;
}

TEST(AnnotationRowChoice, TheChoiceHoldsByNameOverEveryDecode) {
    const AnnotationRow data{"uart", "rx-data"}, bits{"uart", "rx-bits"}, warnings{"uart", "rx-warnings"}, spi{"spi", "mosi-data"};
    // The user's order and what they hid, then the rows the choice does not name yet, shown.
    const AnnotationRowChoices chosen{{bits, true}, {data, false}, {spi, true}};
    // The spi row is not in this decode, so its entry drops out; warnings has no entry yet and
    // goes last.
    const AnnotationRowChoices over = choiceOverRows(chosen, {data, bits, warnings});
    EXPECT_EQ(over, (AnnotationRowChoices{{bits, true}, {data, false}, {warnings, true}}));
    EXPECT_EQ(choiceOverRows({}, {data, bits}), (AnnotationRowChoices{{data, true}, {bits, true}}));
}

TEST(AnnotationRowChoice, ShownAnnotationsAreRenumberedAndTheHiddenInNoRow) {
    const AnnotationRow data{"uart", "rx-data"}, bits{"uart", "rx-bits"}, warnings{"uart", "rx-warnings"};
    Annotations decoded;
    decoded.rows = {data, bits, warnings};
    for (int row = 0; row < 3; ++row) {
        Annotation a;
        a.startIndex = 10 * row;
        a.endIndex = 10 * row + 5;
        a.decoderId = "uart";
        a.className = "c" + std::to_string(row);
        a.row = row;
        a.texts = {"t" + std::to_string(row)};
        decoded.add(a);
    }
    decoded.finish();
    // Warnings becomes row 0 and data row 1. The hidden bits annotation stays in the list, so the
    // size is still 3 and annotation indices match the decode's.
    const Annotations shown = shownAnnotations(decoded, {{warnings, true}, {data, true}, {bits, false}});
    EXPECT_EQ(shown.rows, (std::vector<AnnotationRow>{warnings, data}));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.rowOf(0), 1);   // rx-data, second now
    EXPECT_EQ(shown.rowOf(1), -1);  // rx-bits, hidden
    EXPECT_EQ(shown.rowOf(2), 0);   // rx-warnings, first
    // Nothing chosen: the decode as it came.
    EXPECT_EQ(shownAnnotations(decoded, {}).rows, decoded.rows);
}

}  // namespace
}  // namespace zap

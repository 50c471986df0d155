/*
 * Applies the user's choice of rows to one decode. The choice is first fitted to the rows the
 * decode has, and the rows left as shown then give each annotation its new row number. Row labels
 * are shortened here too, step by step until they fit.
 */
#include "model/annotation_row_choice.h"

#include <algorithm>

namespace zap {

namespace {

// "mosi-bits" as "m-bits".
std::string initials(std::string_view rowId) {
    // For "mosi-bits" the dash at 4 gives "m-", and the rest, "bits", is added whole after the
    // loop.
    std::string label;
    std::size_t dash = 0;
    while ((dash = rowId.find('-')) != std::string_view::npos) {
        // An empty part, as before a leading or doubled dash, has no letter to give; its dash
        // stays.
        if (dash > 0) label += rowId[0];
        label += '-';
        rowId.remove_prefix(dash + 1);
    }
    label += rowId;
    return label;
}

}  // namespace

AnnotationRowChoices choiceOverRows(const AnnotationRowChoices& choice, const std::vector<AnnotationRow>& rows) {
    AnnotationRowChoices over;
    for (const AnnotationRowChoice& chosen : choice)
        if (std::find(rows.begin(), rows.end(), chosen.row) != rows.end()) over.push_back(chosen);
    for (const AnnotationRow& row : rows) {
        const bool named = std::any_of(over.begin(), over.end(), [&](const AnnotationRowChoice& c) { return c.row == row; });
        if (!named) over.push_back({row, true});
    }
    return over;
}

Annotations shownAnnotations(const Annotations& decoded, const AnnotationRowChoices& choice) {
    const AnnotationRowChoices over = choiceOverRows(choice, decoded.rows);
    std::vector<AnnotationRow> shownRows;
    for (const AnnotationRowChoice& c : over)
        if (c.shown) shownRows.push_back(c.row);
    // The same rows in the same order need no renumbering.
    if (shownRows == decoded.rows) return decoded;
    // Old row number to new: with rows A, B, C and the choice C, A with B hidden, this becomes 1,
    // -1, 0.
    std::vector<int> map(decoded.rows.size(), -1);
    for (std::size_t r = 0; r < decoded.rows.size(); ++r) {
        const auto at = std::find(shownRows.begin(), shownRows.end(), decoded.rows[r]);
        if (at != shownRows.end()) map[r] = static_cast<int>(at - shownRows.begin());
    }
    Annotations shown = decoded;
    shown.renumberRows(map);
    shown.finish();
    shown.rows = std::move(shownRows);
    return shown;
}

std::string annotationRowLabel(const AnnotationRow& row, std::size_t width) {
    const std::string whole = row.decoderId + " " + row.rowId;
    if (whole.size() <= width) return whole;
    const std::string shortRow = initials(row.rowId);
    const std::string named = row.decoderId + " " + shortRow;
    if (named.size() <= width) return named;
    return shortRow.substr(0, width);
}

}  // namespace zap

#pragma once

#include <string>
#include <vector>

#include "model/annotation.h"

namespace zap {

// Which decoder rows the views show, and in which order: the user's
// choice, kept by the rows' names so that it holds for every decode.
struct AnnotationRowChoice {
    AnnotationRow row;
    bool shown = true;
    bool operator==(const AnnotationRowChoice&) const = default;
};
using AnnotationRowChoices = std::vector<AnnotationRowChoice>;

// The choice over a decode's rows: the rows it names, in its order, then
// the rows it does not name yet, shown, in the decode's order. Rows of
// the choice that the decode has not are left out.
AnnotationRowChoices choiceOverRows(const AnnotationRowChoices& choice, const std::vector<AnnotationRow>& rows);

// The annotations as the views show them: the rows the choice shows, in
// its order, renumbered from 0; the others in no row.
Annotations shownAnnotations(const Annotations& decoded, const AnnotationRowChoices& choice);

// "uart rx-data": the decoder's id and the row's, in at most width
// characters. Where the whole does not fit, the row's leading parts go
// to their initials ("spi m-data"), then the decoder's name goes
// ("m-data"), then the end is cut.
std::string annotationRowLabel(const AnnotationRow& row, std::size_t width);

}  // namespace zap

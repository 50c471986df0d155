#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/annotation.h"

namespace zap {

// The start of the first annotation after fromIndex one of whose texts
// holds what (letters in either case).
std::optional<SampleIndex> findAnnotation(const Annotations& annotations, SampleIndex fromIndex, std::string_view what);

// The A screen: type a text, Enter searches forward from startIndex. Returns
// the match, or startIndex on Esc or when there is none. Leaves its text on
// the screen.
SampleIndex searchAnnotations(const Annotations& annotations, SampleIndex startIndex);

}  // namespace zap

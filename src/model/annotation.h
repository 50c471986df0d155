#pragma once

#include <string>
#include <vector>

namespace zap {

// One annotation a protocol decoder put over a stretch of the capture.
struct Annotation {
    int startIndex = 0;  // index in the capture's sample array
    int endIndex = 0;    // one past the last sample it covers
    int row = 0;         // index into Annotations::rows
    std::string decoderId;
    std::string className;
    // Longest first; the decoder's shorter forms of the same text follow.
    std::vector<std::string> texts;

    bool operator==(const Annotation&) const = default;
};

// A decoder row that holds at least one annotation, in the order the
// setting names the decoders and each decoder lists its rows.
struct AnnotationRow {
    std::string decoderId;
    std::string rowId;
    bool operator==(const AnnotationRow&) const = default;
};

// The result of decoding one capture; annotations sorted by start index,
// then row.
struct Annotations {
    std::vector<AnnotationRow> rows;
    std::vector<Annotation> annotations;
    bool empty() const { return annotations.empty(); }
    bool operator==(const Annotations&) const = default;
};

}  // namespace zap

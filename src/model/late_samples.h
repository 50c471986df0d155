#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/sample_store.h"

namespace zap {

// The samples of a capture whose timer delivery came late: few, so kept as
// a sorted list, and a count, which a data file can carry with only part
// of the marks.
struct LateSamples {
    std::uint64_t count = 0;
    std::vector<SampleIndex> marks;

    bool contains(SampleIndex index) const { return std::binary_search(marks.begin(), marks.end(), index); }
    bool any() const { return count != 0 || !marks.empty(); }
    // Marks must come in increasing order.
    void add(SampleIndex index) {
        marks.push_back(index);
        ++count;
    }
    bool operator==(const LateSamples&) const = default;
};

}  // namespace zap

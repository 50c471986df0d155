#pragma once

#include <cstdint>
#include <span>

#include "model/capture.h"
#include "platform/console/key_bindings.h"
#include "platform/console/key_words.h"

namespace zap {

// What a view's paging keys ask for.
enum class ViewMove { Home, PageUp, Centre, End, PageDown, CursorLeft, CursorRight };

// Matched on the scan code alone (KeyMatch::ScanCode), so the keypad's
// digits with Num Lock page too.
using ViewKey = KeyBinding<ViewMove>;

inline const ViewKey* findViewKey(std::span<const ViewKey> keys, KeyWord key) { return findKeyBinding(keys, key); }

// A view of `positions` consecutive samples of a capture's sampleCount:
// the listing's rows, the timing view's columns. Its first sample moves by
// `step`, opens and lands a search result with the trigger at `centre`,
// and End or PgDn stop with lastIndex `endReach` positions after the first.
struct Paging {
    SampleIndex positions;
    SampleIndex step;
    SampleIndex centre;
    SampleIndex endReach;
    SampleIndex sampleCount = RING_SIZE;

    // The same paging over a capture of this many samples.
    constexpr Paging over(SampleIndex samples) const { return Paging{positions, step, centre, endReach, samples}; }

    // Whatever firstIndex and lastIndex hold, the view lies inside the samples
    // (at their start when it is wider than they are).
    constexpr SampleIndex keepInSamples(SampleIndex first) const {
        const SampleIndex highest = sampleCount > positions ? sampleCount - positions : 0;
        if (first > highest) return highest;
        if (first < 0) return 0;
        return first;
    }
    // An index outside the view starting at `first` goes to its centre position.
    constexpr SampleIndex keepInView(SampleIndex index, SampleIndex first) const {
        if (index < first || index > first + positions - 1) return first + centre;
        return index;
    }
    // The first sample of a newly opened view (and of the keypad centre
    // key): clock 0 at the centre, or the capture's first sample.
    SampleIndex opening(SampleIndex firstIndex, SampleIndex clockOrigin = TRIGGER_INDEX) const;
    // The first sample after a paging key; the cursor keys leave it alone.
    SampleIndex afterMove(ViewMove move, SampleIndex first, SampleIndex firstIndex, SampleIndex lastIndex,
                          SampleIndex clockOrigin = TRIGGER_INDEX) const;
    // The first sample that puts a search result at `centre`, within the bounds.
    SampleIndex forResult(SampleIndex result, SampleIndex firstIndex, SampleIndex lastIndex) const;

    bool operator==(const Paging&) const = default;
};

}  // namespace zap

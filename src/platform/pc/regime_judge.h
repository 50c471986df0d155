#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/delay_histogram.h"

namespace zap {

// How the timer thread waits for a deadline: asleep until its spin margin
// before it (under the real-time policy when the process may), or spinning
// under the normal policy all the way.
enum class SamplingRegime : std::uint8_t { Sleeping, Spinning };

// Chooses the regime for a period from what the thread has seen on this
// machine, in a form that holds at any rate: how late its wake-ups came
// (each delay past the margin and a period makes deliveries late), and how
// long the scheduler held it off while it spun under the normal policy
// (each gap longer than a period does). Older evidence fades, so a machine
// that gets busy, or quiet again, is judged anew within seconds.
//
// A regime holds at a period where it would make at most HOLD_LATE_SHARE of
// the deliveries late. Sleeping is chosen where it holds and pays (its spin
// margin is at most a sixth of the period); spinning where sleeping does
// not both and spinning holds; where neither holds, the one that loses less
// (sleeping, where it does not pay, only when it loses clearly less).
// A regime with too little evidence is tried, which gathers it.
class RegimeJudge {
public:
    static constexpr double HOLD_LATE_SHARE = 0.001;
    // Slow wakes or holds that any machine has now and then (see the source).
    static constexpr double CHANCE_EVENTS = 2;
    // Wake-ups go on being seen (the spinner's probes, the tick), spinning
    // only while it is tried: a spin that lost is tried again after about
    // two minutes, which keeps what the tries cost small.
    static constexpr double WAKES_HALF_LIFE_SECONDS = 10.0;
    static constexpr double SPIN_HALF_LIFE_SECONDS = 60.0;
    // Evidence below this is too little to judge by. The scheduler holds a
    // spinner off in bursts seconds apart, so spinning is tried for half a
    // second before it is judged, or until it has lost this many deliveries
    // (a busy machine shows that at once, and the try costs no more); then
    // it is known until what was seen of it has faded to a quarter.
    static constexpr double MIN_WAKES = 64;
    static constexpr std::int64_t MIN_SPUN_NS = 500'000'000;
    static constexpr double MIN_SPUN_LATE = 10;
    static constexpr double KEPT_SHARE = 0.25;
    // Where a sleep does not pay, it is chosen over spinning only when it
    // loses less by this factor.
    static constexpr double UNPAID_SLEEP_GAIN = 2.0;
    // Gaps between two reads of the clock shorter than this are the cost of
    // the loop itself (and of the odd hypervisor exit), never a period.
    static constexpr std::int64_t SPIN_GAP_NS = 1'000;

    // Whether a sleep here runs real-time. A normal thread that wakes from a
    // fast schedule waits behind others more than the wake-ups of the tick
    // rate tell, so there, as for a spinning try, ten deliveries lost asleep
    // already say sleeping fails.
    void sleepsRealTime(bool realTime) { sleepsRealTime_ = realTime; }
    // A new schedule: what was delivered at another period says nothing of
    // this one's (the delays and gaps still do); at the same one it stands.
    void startSchedule(std::int64_t period);
    // A delivery made by a wait in this regime, late or not (late: how many
    // deliveries it made late, more than one after a long hold).
    void observeDelivery(SamplingRegime waitedBy, std::uint32_t late);
    // A sleep asked to end at t ended delayNs after t.
    void observeWake(std::int64_t delayNs) { wakes_.add(delayNs); }
    // Spun this long under the normal policy, of which a stretch of gapNs
    // without the thread running.
    void observeSpin(std::int64_t spunNs) { spunNs_ += static_cast<double>(spunNs); }
    void observeSpinGap(std::int64_t gapNs) { gaps_.add(gapNs); }
    // Lets the evidence fade by the time since the last call.
    void age(std::int64_t now);

    // The share of deliveries each regime would make late at this period
    // (margin: the sleeper's spin margin there); none without evidence enough.
    // Where the schedule has run in a regime long enough (or, on a try with
    // no model yet, lost enough), the share it really lost counts when it is
    // the larger: a hold outside the waits (in the handler, say) shows only
    // there.
    std::optional<double> sleepingLateShare(std::int64_t period, std::int64_t margin) const;
    // (while spinning, known only after MIN_SPUN_NS of it or MIN_SPUN_LATE
    // deliveries lost; else while KEPT_SHARE of either is left).
    std::optional<double> spinningLateShare(std::int64_t period, SamplingRegime current) const;

    // marginFloor: the least margin the sleeper keeps at any period; current:
    // the regime the thread runs now.
    SamplingRegime regimeFor(std::int64_t period, std::int64_t margin, std::int64_t marginFloor,
                             SamplingRegime current) const;

private:
    struct Deliveries {
        double made = 0;
        double late = 0;
        // The share, where there are enough of them to tell.
        std::optional<double> lateShare(bool modelKnown) const;
    };
    Deliveries& deliveriesBy(SamplingRegime r) { return r == SamplingRegime::Sleeping ? slept_ : spun_; }

    Deliveries slept_;
    Deliveries spun_;
    std::int64_t deliveriesPeriod_ = 0;
    bool sleepsRealTime_ = true;
    DelayHistogram wakes_;
    DelayHistogram gaps_;
    double spunNs_ = 0;
    std::int64_t agedAt_ = 0;
};

}  // namespace zap

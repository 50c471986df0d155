#pragma once

#include <array>
#include <cstdint>

namespace zap {

// Delays in buckets a quarter octave wide from 1 us up to about 2 s, each
// weighted so that older ones can be made to count less (decay): what the
// timer thread has seen of the machine, kept in a fixed size whatever the
// rate.
class DelayHistogram {
public:
    static constexpr int BUCKETS_PER_OCTAVE = 4;
    static constexpr int BUCKETS = 21 * BUCKETS_PER_OCTAVE;

    void add(std::int64_t delayNs);
    // Every weight times factor (0..1).
    void decay(double factor);
    // All delays added, weighted, including those under 1 us.
    double total() const { return total_; }
    // The weighted sum of f(delay) over the delays of 1 us and more, each
    // taken at its bucket's middle.
    template <class F>
    double sum(F f) const {
        double s = 0;
        for (int b = 0; b < BUCKETS; ++b)
            if (weights_[static_cast<std::size_t>(b)] != 0) s += weights_[static_cast<std::size_t>(b)] * f(middleOf(b));
        return s;
    }
    static std::int64_t middleOf(int bucket);

private:
    std::array<double, BUCKETS> weights_{};
    double total_ = 0;
};

}  // namespace zap

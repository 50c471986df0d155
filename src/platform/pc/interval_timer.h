#pragma once

#include <cstdint>

namespace zap {

// The thread behind timer channel 0; start is idempotent.
void startIntervalTimer();
void stopIntervalTimer();

// When deadline n (counted from 1) of a schedule begun at t0 falls due.
std::int64_t timerDeadline(std::int64_t t0, std::uint32_t clocks, std::uint64_t n);
// How many deadlines of that schedule are due at time now.
std::uint64_t timerDeadlinesDue(std::int64_t t0, std::uint32_t clocks, std::int64_t now);

}  // namespace zap

#pragma once

namespace zap {

// The timer thread sleeps between deliveries under a real-time policy when
// the process may (CAP_SYS_NICE, or an RLIMIT_RTPRIO of at least this), so
// that its wake-ups are not queued behind other work; it spins only under
// the normal policy, since a spinning real-time thread is throttled.
inline constexpr int SAMPLER_REAL_TIME_PRIORITY = 10;

// For the calling thread. Entering fails (false) when the process may not,
// and the thread keeps its policy.
bool enterRealTimePolicy();
void enterNormalPolicy();

}  // namespace zap

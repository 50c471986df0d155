/*
 * Switches the calling thread between SCHED_FIFO and SCHED_OTHER, whose static priority must be 0;
 * only the real-time switch reports whether it worked.
 */
#include "platform/pc/sampler_policy.h"

#include <pthread.h>
#include <sched.h>

namespace zap {

bool enterRealTimePolicy() {
    sched_param param{};
    param.sched_priority = SAMPLER_REAL_TIME_PRIORITY;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void enterNormalPolicy() {
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

}  // namespace zap

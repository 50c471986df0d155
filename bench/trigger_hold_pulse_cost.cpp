// What a hold and a pulse-width trigger cost the sampling handler against
// the plain level trigger: the handler as a capture runs it before the
// trigger (the simulator's port read included), and the trigger step alone
// over a recorded stream of the simulator's bytes. None of the triggers
// fire on the simulator (channel 2 low with channel 4 high never comes), so
// every call tests the trigger. Best of several rounds, the cases taking
// turns within each round; nanoseconds a call. Prints figures; never fails
// on them. Goal: hold and pulse within 10 % of the level trigger.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquire/sampler_state.h"
#include "acquire/sampling_handler.h"
#include "acquire/status_lines.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"
#include "platform/pc/signal_simulator.h"

namespace {

using C = zap::TriggerCondition;

struct Case {
    const char* what;
    zap::TimedTriggerBytes trigger;
};

// The level trigger the others are measured against, and the same levels
// held for 3 samples, and with a pulse on channel 0 (the SPI clock).
std::array<Case, 4> cases() {
    const zap::TriggerConditions levels{C::DontCare, C::DontCare, C::Low, C::DontCare, C::High};
    const zap::PulseSamples shortHigh{0, false, false, 5};
    const zap::PulseSamples longLow{0, true, true, 1000};
    return {{
        {"level XXX1 X0XX", zap::timedTriggerBytesFor(levels, 1, {})},
        {"hold 3", zap::timedTriggerBytesFor(levels, 3, {})},
        {"pulse 0:H<5", zap::timedTriggerBytesFor(levels, 1, shortHigh)},
        {"hold 3, pulse 0:L>1000", zap::timedTriggerBytesFor(levels, 3, longLow)},
    }};
}

double nanosecondsPerCall(int calls, void (*work)(int)) {
    const std::int64_t start = zap::monotonicNanoseconds();
    work(calls);
    return static_cast<double>(zap::monotonicNanoseconds() - start) / calls;
}

void handlerCalls(int calls) {
    for (int i = 0; i < calls; ++i) zap::samplingHandler();
}

// The step alone, as the handler makes it, over the simulator's bytes.
std::vector<std::uint8_t> stream;
const zap::TimedTriggerBytes* stepTrigger = nullptr;
volatile int fired = 0;

void stepCalls(int calls) {
    const zap::TimedTriggerBytes& trigger = *stepTrigger;
    zap::TriggerProgress progress;
    const std::size_t mask = stream.size() - 1;
    int hits = 0;
    for (int i = 0; i < calls; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::uint8_t previous = stream[(at - 1) & mask];
        const std::uint8_t current = stream[at & mask];
        const bool fires = zap::isTimed(trigger) ? zap::timedTriggerFires(trigger, progress, previous, current)
                                                 : zap::triggerFires(trigger.conditions, previous, current);
        hits += fires ? 1 : 0;
    }
    fired = fired + hits;
}

}  // namespace

// Arguments: rounds (9), calls a round (2,000,000).
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 2'000'000;
    zap::startPc();
    zap::analyzerState().portAddress = zap::LPT1_STATUS_ADDRESS;
    std::printf("%s\n", zap::describeInput(zap::LPT1_STATUS_ADDRESS).c_str());
    // 64 Ki samples of the simulator at 6 us, across its SPI transfer.
    stream.resize(1u << 16);
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = zap::simulatorStatusByte(static_cast<std::int64_t>(i) * 6'000 + 10 * zap::SIMULATOR_PERIOD_NS);

    const std::array<Case, 4> all = cases();
    std::array<double, 4> handler{};
    std::array<double, 4> step{};
    handler.fill(1e9);
    step.fill(1e9);
    zap::SamplerState& s = zap::samplerState();
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < all.size(); ++k) {
            zap::armTrigger(s, all[k].trigger);
            s.triggered = 0;
            s.capturing = 1;
            handler[k] = std::min(handler[k], nanosecondsPerCall(calls, handlerCalls));
            s.capturing = 0;
            stepTrigger = &all[k].trigger;
            step[k] = std::min(step[k], nanosecondsPerCall(calls, stepCalls));
        }
    std::printf("rounds %d of %d calls; nanoseconds a call, best round\n", rounds, calls);
    std::printf("%-24s %10s %8s | %10s %8s\n", "trigger", "handler", "ratio", "step alone", "ratio");
    for (std::size_t k = 0; k < all.size(); ++k)
        std::printf("%-24s %10.2f %8.3f | %10.3f %8.3f\n", all[k].what, handler[k], handler[k] / handler[0], step[k],
                    step[k] / step[0]);
    if (s.triggered != 0 || fired != 0) std::printf("(a trigger fired: the figures include the countdown)\n");
    zap::stopPc();
    return 0;
}

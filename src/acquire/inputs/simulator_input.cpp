// The signal simulator: the port's five channels made up, sampled by the
// interval timer as a port is.

#include "acquire/input_kinds.h"
#include "model/analyzer_state.h"
#include "platform/pc/pc.h"

namespace zap {

namespace {

// One exact name, which is why the functions below can ignore the name they are passed.
bool takesSimulator(std::string_view name) { return name == "simulator"; }

// Cannot fail; it clears found first, so nothing from an earlier look remains.
bool lookAtSimulator(std::string_view, FoundInput& found, std::string&) {
    found = {};
    found.choice.name = "simulator";
    found.choice.description = "signal simulator";
    found.choice.offer.channelNames = analyzerState().channelNames();
    return true;
}

void findSimulator(std::vector<FoundInput>& found, const InputSearchProgress&, std::string& problem) {
    FoundInput simulator;
    lookAtSimulator("simulator", simulator, problem);
    found.push_back(simulator);
}

// Puts the made-up source in place of the port's reads and leaves portAddress alone. Selecting an
// LPT port later removes it again.
bool selectSimulator(std::string_view, std::string&) {
    overrideStatusSource(simulatorStatusSource());
    return true;
}

const InputKind SIMULATOR{"simulator", "the built-in signal simulator: five made-up channels", "simulator", false,
                          takesSimulator, findSimulator, lookAtSimulator, selectSimulator, nullptr};

}  // namespace

const InputKind& simulatorInput() { return SIMULATOR; }

}  // namespace zap

// The PC's parallel port: LPT1 and LPT2 by their status addresses, or a
// parport device by its path, sampled by the interval timer.

#include <cstring>
#include <memory>

#include "acquire/input_kinds.h"
#include "model/analyzer_state.h"
#include "model/channel_names.h"
#include "platform/pc/pc.h"

namespace zap {

namespace {

// Matching is case-sensitive, and a leading slash is enough: whether the path exists only shows in
// selectPort.
bool takesPort(std::string_view name) { return name == "lpt1" || name == "lpt2" || name.starts_with("/"); }

// Only the channel names are filled, from the analyzer state; the rest of the offer keeps its
// defaults.
InputOffer portOffer() {
    InputOffer offer;
    offer.channelNames = analyzerState().channelNames();
    return offer;
}

// "input: LPT1 /dev/parport0" less its "input: ".
std::string withoutPrefix(std::string line) {
    constexpr std::string_view PREFIX = "input: ";
    if (line.starts_with(PREFIX)) line.erase(0, PREFIX.size());
    return line;
}

// Always succeeds. A path is not opened here, so its description is just the path itself.
bool lookAtPort(std::string_view name, FoundInput& found, std::string&) {
    found = {};
    found.choice.name = name;
    found.choice.offer = portOffer();
    if (name == "lpt1" || name == "lpt2") {
        const std::string line = withoutPrefix(describeInput(name == "lpt1" ? LPT1_STATUS_ADDRESS : LPT2_STATUS_ADDRESS));
        // When the port's description mentions the simulator, that line becomes the state and the
        // description stays plain "LPT1" or "LPT2"; otherwise the line is the description and the
        // state stays empty.
        const bool simulated = line.find("simulator") != std::string::npos;
        found.choice.description = name == "lpt1" ? "LPT1" : "LPT2";
        if (simulated) found.state = line;
        else found.choice.description = line;
    } else {
        found.choice.description = std::string(name);
    }
    return true;
}

// Lists the two LPT names only; parport paths work when named but are not searched for.
void findPorts(std::vector<FoundInput>& found, const InputSearchProgress& progress, std::string& problem) {
    for (const char* name : {"lpt1", "lpt2"}) {
        // An empty progress function means nobody is asking to stop.
        if (progress && !progress(name, 0, 1)) return;
        FoundInput port;
        lookAtPort(name, port, problem);
        found.push_back(port);
    }
}

bool selectPort(std::string_view name, std::string& problem) {
    if (name == "lpt1" || name == "lpt2") {
        // Drops any source left by the simulator or a parport path, which would otherwise go on
        // standing in for the port.
        overrideStatusSource(nullptr);
        // samplingHandler passes this address to readStatusPort at each delivery.
        analyzerState().portAddress = name == "lpt1" ? LPT1_STATUS_ADDRESS : LPT2_STATUS_ADDRESS;
        selectStatusPort(analyzerState().portAddress);
        return true;
    }
    int error = 0;
    std::unique_ptr<StatusSource> source = parportStatusSource(std::string(name), error);
    // Returning before the override keeps the earlier source in place when the device cannot be
    // opened.
    if (source == nullptr) {
        problem = std::string(name) + ": " + std::strerror(error);
        return false;
    }
    overrideStatusSource(std::move(source));
    return true;
}

// The null at the end is open: a kind that does not stream has none, and takeStreamCapture tests
// for that.
const InputKind PARALLEL_PORT{
    "lpt", "the PC's parallel port, its status lines sampled by the interval timer",
    "lpt1, lpt2 or a parport device such as /dev/parport0", false, takesPort, findPorts, lookAtPort, selectPort, nullptr};

}  // namespace

const InputKind& parallelPortInput() { return PARALLEL_PORT; }

}  // namespace zap

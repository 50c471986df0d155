/*
 * Looks input names up in one fixed table of kinds and runs each kind's search over it. The lookup
 * feeds the choice between timer and stream capture.
 */
#include "acquire/input_kinds.h"

#include <array>

namespace zap {

namespace {
const std::array<const InputKind*, 3>& table() {
    static const std::array<const InputKind*, 3> kinds{&parallelPortInput(), &simulatorInput(), &sigrokDeviceInput()};
    return kinds;
}
}  // namespace

std::span<const InputKind* const> inputKinds() { return table(); }

const InputKind* inputKindFor(std::string_view name) {
    // The first row that takes the name wins, so row order matters if two kinds accept the same
    // one.
    for (const InputKind* kind : table())
        if (kind->takes(name)) return kind;
    return nullptr;
}

bool streamsInput(const InputChoice& choice) {
    const InputKind* kind = inputKindFor(choice.name);
    return kind != nullptr && kind->streams;
}

std::vector<FoundInput> findInputs(const InputSearchProgress& progress, std::vector<std::string>& problems) {
    std::vector<FoundInput> found;
    for (const InputKind* kind : table()) {
        std::string problem;
        // Each kind gets a fresh problem string, so one kind's failure neither hides nor stops the
        // next.
        kind->find(found, progress, problem);
        if (!problem.empty()) problems.push_back(std::string(kind->id) + ": " + problem);
    }
    return found;
}

}  // namespace zap

#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/stream_source.h"
#include "model/input_choice.h"

namespace zap {

// The inputs a capture can come from, one row a kind: the parallel port,
// the signal simulator, the devices libsigrok drives. A new kind is a file
// of its own under acquire/inputs and one row in the table.

// One input found, as the input screen and --list-inputs show it.
struct FoundInput {
    // Its name, description and offer, its settings at their defaults.
    InputChoice choice;
    // How it stands when it is not plainly there ("no port", "busy"), raw.
    std::string state;
    bool demo = false;
};

// Called before each step of a search with what is searched; false stops it.
using InputSearchProgress = std::function<bool(std::string_view what, int done, int total)>;

struct InputKind {
    const char* id;           // "lpt", "simulator", "sigrok"
    const char* description;  // for help texts
    const char* names;        // the names it takes, for help texts
    // Fed as a stream at a rate, to a depth, with a pre-trigger share;
    // otherwise sampled by the interval timer as the port always was.
    bool streams;
    bool (*takes)(std::string_view name);
    // Adds the inputs of this kind that are there now; a problem is said
    // for the kind as a whole (no library).
    void (*find)(std::vector<FoundInput>& found, const InputSearchProgress& progress, std::string& problem);
    // What one named input offers now; false with the reason.
    bool (*look)(std::string_view name, FoundInput& found, std::string& problem);
    // A timer kind: makes the timer's port reads come from it.
    bool (*select)(std::string_view name, std::string& problem);
    // A stream kind: the input, ready to start.
    std::unique_ptr<StreamSource> (*open)(std::string_view name, std::string& problem);
};

std::span<const InputKind* const> inputKinds();
// The kind that takes the name, or null.
const InputKind* inputKindFor(std::string_view name);
// Whether the chosen input is one that streams (its kind's rate, depth and
// pre-trigger share apply), rather than the timer's port or simulator.
bool streamsInput(const InputChoice& choice);

// Every kind's inputs, in the table's order; problems one line each.
std::vector<FoundInput> findInputs(const InputSearchProgress& progress, std::vector<std::string>& problems);

// The rows, each defined in its own file.
const InputKind& parallelPortInput();
const InputKind& simulatorInput();
const InputKind& sigrokDeviceInput();

}  // namespace zap

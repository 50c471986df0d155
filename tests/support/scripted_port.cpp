/*
 * Replaces the status port source with one that replays a byte list. Each start resets the shared
 * read position and installs a new source, whose reads then advance that position under the mutex.
 * An optional condition decides whether a read uses up its byte.
 */
#include "support/scripted_port.h"

#include <memory>
#include <mutex>
#include <vector>

#include "acquire/sampler_state.h"
#include "platform/pc/pc.h"

namespace zap {

namespace {

std::mutex scriptMutex;
// Kept outside the source, so the count can still be read after useRealPorts, until the next
// script starts.
std::size_t reads = 0;

class ScriptedSource : public StatusSource {
public:
    using Condition = bool (*)();
    ScriptedSource(std::span<const std::uint8_t> bytes, Condition movesOn) : script_(bytes.begin(), bytes.end()), movesOn_(movesOn) {}

    std::uint8_t read() override {
        const std::lock_guard lock(scriptMutex);
        if (script_.empty()) return 0xFF;
        // With bytes {1, 2}, successive reads give 1, 2, 2, while the count keeps rising past the
        // end.
        const std::uint8_t byte = script_[reads < script_.size() ? reads : script_.size() - 1];
        if (movesOn_ == nullptr || movesOn_()) ++reads;
        return byte;
    }
    std::string description() const override { return "input: scripted port"; }

private:
    std::vector<std::uint8_t> script_;
    Condition movesOn_;
};

void startScript(std::span<const std::uint8_t> bytes, ScriptedSource::Condition movesOn) {
    {
        const std::lock_guard lock(scriptMutex);
        reads = 0;
    }
    overrideStatusSource(std::make_unique<ScriptedSource>(bytes, movesOn));
}

}  // namespace

void useScriptedPort(std::span<const std::uint8_t> bytes) { startScript(bytes, nullptr); }

void useScriptedPortForCapture(std::span<const std::uint8_t> bytes) {
    startScript(bytes, [] { return samplerState().capturing.load(std::memory_order_acquire) != 0; });
}

void useRealPorts() { overrideStatusSource(nullptr); }

std::size_t scriptedPortReads() {
    const std::lock_guard lock(scriptMutex);
    return reads;
}

}  // namespace zap

/*
 * Plays back a list of bytes as port readings, with the list, position and mode guarded by
 * scriptMutex and a separate atomic flag telling whether playback is on. Starting a script rewinds
 * it.
 */
#include "platform/pc/scripted_port.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "model/analyzer_state.h"
#include "platform/pc/pc.h"

namespace zap {

namespace {
std::atomic<bool> active{false};
std::mutex scriptMutex;
std::vector<std::uint8_t> script;
std::size_t reads = 0;
bool onlyWhileCapturing = false;
}  // namespace

bool scriptedPortActive() { return active.load(std::memory_order_acquire); }

std::uint8_t nextScriptedByte() {
    const std::lock_guard lock(scriptMutex);
    if (script.empty()) return 0xFF;
    // The position counts on past the end: with two bytes, the third read repeats the second and
    // leaves reads at 3.
    const std::uint8_t byte = script[reads < script.size() ? reads : script.size() - 1];
    // In capture-only mode, reads made while not capturing repeat the current byte and use nothing
    // up.
    if (!onlyWhileCapturing || analyzerState().capturing.load(std::memory_order_acquire) != 0) ++reads;
    return byte;
}

namespace {
void startScript(std::span<const std::uint8_t> bytes, bool whileCapturing) {
    {
        const std::lock_guard lock(scriptMutex);
        script.assign(bytes.begin(), bytes.end());
        reads = 0;
        onlyWhileCapturing = whileCapturing;
    }
    active.store(true, std::memory_order_release);
}
}  // namespace

void useScriptedPort(std::span<const std::uint8_t> bytes) { startScript(bytes, false); }

void useScriptedPortForCapture(std::span<const std::uint8_t> bytes) { startScript(bytes, true); }

void useRealPorts() { active.store(false, std::memory_order_release); }

std::size_t scriptedPortReads() {
    const std::lock_guard lock(scriptMutex);
    return reads;
}

}  // namespace zap

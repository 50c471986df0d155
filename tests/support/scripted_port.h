#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zap {

// The n-th read of any status port returns the n-th byte (the last one
// repeats); useRealPorts goes back to ppdev and the simulator.
void useScriptedPort(std::span<const std::uint8_t> bytes);
// The same, but the list only moves on while a capture is storing: reads made
// before capturing is set (a timer delivery racing the arming of a run) see
// the next byte without taking it, so the n-th stored sample is the n-th byte.
void useScriptedPortForCapture(std::span<const std::uint8_t> bytes);
void useRealPorts();
// Reads the scripted port has answered since useScriptedPort.
std::size_t scriptedPortReads();

}  // namespace zap

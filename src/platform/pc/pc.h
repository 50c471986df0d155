#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zap {

// The parts of the PC that the capture uses: the parallel port's status
// register, timer channel 0, the interrupt controller, the vector table and
// the BIOS tick. A timer thread delivers vector 08h at the programmed rate.
using InterruptHandler = void (*)();

inline constexpr int TIMER_VECTOR = 0x08;
inline constexpr int CALIBRATION_VECTOR = 0x67;
inline constexpr double TIMER_INPUT_HZ = 1193182.0;

std::uint8_t readStatusPort(std::uint16_t address);
void setTimerCount(std::uint16_t count);
void restoreTickRate();
void endOfInterrupt();
InterruptHandler getVector(int vector);
void setVector(int vector, InterruptHandler handler);
void raiseInterrupt(int vector);
std::uint32_t readTickCount();

// Timer deliveries made more than one period late since the last setTimerCount.
std::uint32_t lateTimerDeliveries();

// The main menu's notice line for the input behind this status address,
// e.g. "input: LPT1 /dev/parport0" or "input: signal simulator (no LPT1 port)".
std::string describeInput(std::uint16_t address);

// Starts the timer thread (idempotent); stops it and releases the ports.
void startPc();
void stopPc();

// Tests: the n-th read of any status port returns the n-th byte (the last
// one repeats); useRealPorts goes back to ppdev and the simulator.
void useScriptedPort(std::span<const std::uint8_t> bytes);
void useRealPorts();

}  // namespace zap

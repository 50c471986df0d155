#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/pc/status_source.h"

namespace zap {

// The parts of the PC that the capture uses: the parallel port's status
// register, timer channel 0, the interrupt controller, the vector table and
// the BIOS tick. A timer thread delivers vector 08h at the programmed rate.
using InterruptHandler = void (*)();

inline constexpr int TIMER_VECTOR = 0x08;
inline constexpr int CALIBRATION_VECTOR = 0x67;
inline constexpr int VECTOR_COUNT = 256;
inline constexpr double TIMER_INPUT_HZ = 1192500.0;
inline constexpr std::uint16_t LPT1_STATUS_ADDRESS = 0x379;
inline constexpr std::uint16_t LPT2_STATUS_ADDRESS = 0x279;

std::uint8_t readStatusPort(std::uint16_t address);
void setTimerCount(std::uint16_t count);
void restoreTickRate();
void endOfInterrupt();
InterruptHandler getVector(int vector);
// Returns once no invocation of the previous handler is running.
void setVector(int vector, InterruptHandler handler);
void raiseInterrupt(int vector);
std::uint32_t readTickCount();

// Timer deliveries made more than one period late since the last setTimerCount.
std::uint32_t lateTimerDeliveries();
// How the timer thread waits between deliveries at the programmed count, as
// it judged from what it measured on this machine (platform/pc/regime_judge.h),
// for the INFO screen and a capture's progress: "real-time (SCHED_FIFO 10),
// sleeping" while it sleeps and the process may run it real-time
// (CAP_SYS_NICE or an RLIMIT_RTPRIO of at least 10), "normal (SCHED_OTHER),
// sleeping" while it sleeps and may not, "normal (SCHED_OTHER), spinning"
// while it spins. Waits (at most 0.1 s) until the thread has taken up the
// count programmed last. Before startPc, "normal (SCHED_OTHER)". A static
// string.
const char* samplerPolicyText();

// The main menu's notice line for the input behind this status address,
// e.g. "input: LPT1 /dev/parport0" or "input: signal simulator (no LPT1 port)";
// selects the address first.
std::string describeInput(std::uint16_t address);

// Starts the timer thread (idempotent); stops it and releases the ports.
void startPc();
void stopPc();

// Finds and opens what stands behind this status address (the parport
// whose base is address - 1, else the simulator with the reason) unless
// that is done already; the menu's input line then describes it. Reads of
// an address never selected answer from the simulator and open nothing.
void selectStatusPort(std::uint16_t address);

// Every status address reads this source until it is called again with
// null; for tests and for a source chosen on the command line.
void overrideStatusSource(std::unique_ptr<StatusSource> source);

// Sources for overrideStatusSource when the command line names the input:
// the signal simulator, or the parport at this device node, opened and
// claimed (null with the errno in error when that fails).
std::unique_ptr<StatusSource> simulatorStatusSource();
std::unique_ptr<StatusSource> parportStatusSource(const std::string& devicePath, int& error);

// Where the parport tree is looked up (normally /proc/sys/dev/parport and
// /dev); tests point it at a fake tree. Forgets every port opened so far.
void useParportTree(const std::string& procRoot, const std::string& deviceRoot);

// Time on CLOCK_MONOTONIC, the clock of the timer's schedule.
std::int64_t monotonicNanoseconds();
// The interval of a timer count, 0 meaning 65536, rounded to nanoseconds.
constexpr std::int64_t timerPeriodNanoseconds(std::uint16_t count) {
    const std::int64_t clocks = count == 0 ? 65536 : count;
    return static_cast<std::int64_t>(static_cast<double>(clocks) * 1e9 / TIMER_INPUT_HZ + 0.5);
}
// The period the timer runs at now.
std::int64_t currentTimerPeriodNanoseconds();
// For measurements from a timer handler: when the delivery now being made
// was due (monotonicNanoseconds scale).
std::int64_t timerDeliveryDeadline();

}  // namespace zap

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zap {

// What one process may hold in sample memory: what the kernel says is
// available at the first ask, within the process's address-space and data
// limits. Deep captures are refused against it up front, so they end with
// a message instead of the kernel's out-of-memory killer.
std::uint64_t sampleMemoryBudgetBytes();

// Takes bytes from the budget, or throws SampleMemoryExhausted when they
// are not there; giveSampleMemory hands them back.
void takeSampleMemory(std::uint64_t bytes);
void giveSampleMemory(std::uint64_t bytes);
std::uint64_t sampleMemoryInUse();

// For tests: a budget of this many bytes instead of the machine's (0 puts
// the machine's back).
void setSampleMemoryBudgetForTests(std::uint64_t bytes);

class SampleMemoryExhausted : public std::runtime_error {
public:
    explicit SampleMemoryExhausted(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace zap

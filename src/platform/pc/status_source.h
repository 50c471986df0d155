#pragma once

#include <cstdint>
#include <string>

namespace zap {

// What answers reads of one status address: a claimed parport, the signal
// simulator, or a test's script. read() runs in the sampling handler, so it
// never opens, allocates or blocks.
class StatusSource {
public:
    virtual ~StatusSource() = default;
    virtual std::uint8_t read() = 0;
    // The main menu's notice line, e.g. "input: LPT1 /dev/parport0".
    virtual std::string description() const = 0;
};

}  // namespace zap

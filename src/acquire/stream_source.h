#pragma once

#include <cstdint>
#include <string>

#include "platform/sample_sink.h"

namespace zap {

// How a stream's feed ended, once it has.
struct StreamSourceEnd {
    // It ended without being asked to.
    bool endedBySource = false;
    // Its device went away under it.
    bool gone = false;
    // What its library said went wrong, raw; may be empty.
    std::string problem;
};

// An input that delivers blocks of samples from a thread of its own (a
// libsigrok device): started once, asked to stop, waited for.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Starts feeding sink at this rate (0: the input's own); limit is the
    // most samples the run can need (0: not known), which an input that can
    // stop by itself there is told. False with the reason.
    virtual bool start(std::uint64_t rate, std::uint64_t limit, SampleSink& sink, std::string& problem) = 0;
    virtual void requestStop() = 0;
    virtual bool finished() const = 0;
    virtual void join() = 0;
    virtual StreamSourceEnd end() const = 0;
    // The rate it runs at, once started.
    virtual std::uint64_t rate() const = 0;
};

}  // namespace zap

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/capture.h"
#include "platform/sample_sink.h"

namespace zap {

// A capture made from a feed of samples: the feed's channels (at most 16,
// the rest dropped and said so), its rate as an exact time base, every
// sample as the whole stretch, and the trigger where the feed marks one
// (else clock 0 is the first sample). Runs short of memory as a problem,
// never a crash.
class CaptureBuilder : public SampleSink {
public:
    void header(const SampleStreamInfo& info) override;
    void logic(const std::uint8_t* bytes, std::size_t length, int unitSize) override;
    void trigger() override;
    void end() override;
    bool stopRequested() override { return !problem_.empty(); }

    // The capture once the feed has ended; nothing, with the reason, when
    // it held no samples or could not be kept.
    std::optional<Capture> finish(std::string& problem);
    // A note for the user that is no failure ("only the first 16 of 32 channels").
    const std::string& note() const { return note_; }

private:
    SampleStreamInfo info_;
    int channels_ = 0;
    bool started_ = false;
    std::optional<SampleStore> samples_;
    std::optional<SampleIndex> trigger_;
    std::string problem_;
    std::string note_;
};

}  // namespace zap

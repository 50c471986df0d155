#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/late_samples.h"
#include "model/sample_store.h"
#include "model/time_base.h"

namespace zap {

// The capture that the parallel port and the simulator make, and that the
// data file holds: 8192 samples of 5 channels, the trigger sample at 4094.
inline constexpr int RING_SIZE = 8192;
inline constexpr std::uint16_t POST_TRIGGER_SAMPLES = 4096;
inline constexpr int TRIGGER_INDEX = 4094;
inline constexpr int CHANNEL_COUNT = 5;
// What a sample word can carry.
inline constexpr int MAX_CHANNELS = 16;

// One capture: its samples (channel k in bit k of each word), how many
// channels it has and their names, its time base, the stretch of samples
// that was captured, the sample that is clock 0 (the trigger, or where it
// would be), and the samples that came late. Copies share the samples
// until one of them edits them.
class Capture {
public:
    // As the program's record starts: 8192 zero words of the port's 5
    // channels, the timer's time base with no rate yet.
    Capture();

    const SampleStore& samples() const { return *samples_; }
    std::shared_ptr<const SampleStore> sharedSamples() const { return samples_; }
    // The samples to change, copied first when another capture shares them.
    SampleStore& editSamples() {
        if (samples_.use_count() > 1) samples_ = std::make_shared<SampleStore>(*samples_);
        return *samples_;
    }
    void setSamples(SampleStore samples) { samples_ = std::make_shared<SampleStore>(std::move(samples)); }
    void setSamples(std::shared_ptr<SampleStore> samples) { samples_ = std::move(samples); }

    std::uint16_t sample(SampleIndex index) const { return samples_->at(index); }
    void setSample(SampleIndex index, std::uint16_t word) { editSamples().set(index, word); }
    void fillSamples(std::uint16_t word) { editSamples().fill(word); }
    SampleIndex sampleCount() const { return samples_->size(); }
    // The word at index, or 0 outside the samples.
    std::uint16_t sampleOrZero(SampleIndex index) const {
        return index >= 0 && index < samples_->size() ? samples_->at(index) : std::uint16_t{0};
    }

    bool hasSamples() const { return firstIndex <= lastIndex; }
    // Samples from clock 0, and the time from it in milliseconds.
    SampleIndex clockOf(SampleIndex index) const { return index - clockOrigin; }
    double timeOf(SampleIndex index) const { return timeBase.milliseconds(index - clockOrigin); }
    // The sample nearest to a time in milliseconds from clock 0; nothing
    // without a time base.
    std::optional<SampleIndex> indexAtTime(double milliseconds) const {
        const std::optional<std::int64_t> samples = timeBase.samplesIn(milliseconds * 1000.0);
        if (!samples) return std::nullopt;
        return clockOrigin + *samples;
    }
    std::optional<SampleIndex> triggerIndex() const {
        if (noTrigger) return std::nullopt;
        return clockOrigin;
    }
    // The bound the views page to: the timer's capture has always stopped
    // its listing and fixed picture one short of lastIndex; another
    // source's last sample is one a user must be able to see.
    SampleIndex pagingLastIndex() const { return timeBase.isTimer() ? lastIndex : lastIndex + 1; }
    // The mask of the channels the capture has.
    std::uint16_t channelMask() const {
        return channelCount >= MAX_CHANNELS ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>((1u << channelCount) - 1);
    }

    int channelCount = CHANNEL_COUNT;
    // Names the source gave its channels; empty where it gave none.
    std::vector<std::string> channelNames;
    // What the source says of each channel's line, for the formats that
    // keep notes ("status bit 3, connector pin 15 (ERROR)"); may be empty.
    std::vector<std::string> channelNotes;
    TimeBase timeBase = TimeBase::ofTimer(0.0f, 0);
    SampleIndex firstIndex = 0;
    SampleIndex lastIndex = 0;
    SampleIndex clockOrigin = TRIGGER_INDEX;
    // A run stopped before its trigger: no sample is the trigger.
    bool noTrigger = false;
    LateSamples late;

    // Equal samples and everything else equal but the notes, which tell of
    // the source and not of what was captured.
    bool operator==(const Capture& other) const {
        return channelCount == other.channelCount && channelNames == other.channelNames && timeBase == other.timeBase &&
               firstIndex == other.firstIndex && lastIndex == other.lastIndex && clockOrigin == other.clockOrigin &&
               noTrigger == other.noTrigger && late == other.late &&
               (samples_ == other.samples_ || *samples_ == *other.samples_);
    }

private:
    std::shared_ptr<SampleStore> samples_;
};

// A capture as the timer makes it: 8192 words of this width, the period of
// the clock, the whole array as its stretch until the run sets one.
Capture timerCapture(std::span<const std::uint16_t> words, float clockRate, int clockCode, int bytesPerSample = 1);

}  // namespace zap

/*
 * Collects a feed's samples in one store and hands them over as a capture. The first header, or
 * the first logic() call where none came, fixes the channel count and the bytes kept per sample.
 * Running out of sample memory is kept in problem_, after which further samples are ignored,
 * stopRequested() turns true and finish() gives only the reason.
 */
#include "model/capture_builder.h"

#include <algorithm>
#include <vector>

#include "platform/memory/memory_budget.h"

namespace zap {

void CaptureBuilder::header(const SampleStreamInfo& info) {
    info_ = info;
    // A later header replaces the names and rate only; the store and its width stay.
    if (started_) return;
    started_ = true;
    const int given = static_cast<int>(info.channelNames.size());
    channels_ = std::clamp(given, 1, MAX_CHANNELS);
    if (given > MAX_CHANNELS)
        note_ = "only the first " + std::to_string(MAX_CHANNELS) + " of " + std::to_string(given) + " channels are kept";
    samples_.emplace(channels_ > 8 ? 2 : 1);
}

void CaptureBuilder::logic(const std::uint8_t* bytes, std::size_t length, int unitSize) {
    if (!problem_.empty() || unitSize <= 0) return;
    // Without a header the channels are unnamed, 8 a byte: units of 2 or 4 bytes both give 16.
    if (!started_) header(SampleStreamInfo{std::vector<std::string>(static_cast<std::size_t>(8 * std::min(unitSize, 2))), 0});
    try {
        const auto unit = static_cast<std::size_t>(unitSize);
        const auto kept = static_cast<std::size_t>(samples_->bytesPerSample());
        if (unit == kept) {
            samples_->appendBytes({bytes, length - length % unit});
            return;
        }
        // Wider or narrower samples than kept: the low bytes of each.
        std::vector<std::uint8_t> narrowed;
        narrowed.reserve(length / unit * kept);
        // With 4-byte units and 2 kept, bytes 0 and 1 of each go in; a 1-byte unit gets a zero
        // second byte.
        for (std::size_t at = 0; at + unit <= length; at += unit)
            for (std::size_t b = 0; b < kept; ++b) narrowed.push_back(b < unit ? bytes[at + b] : 0);
        samples_->appendBytes(narrowed);
    } catch (const SampleMemoryExhausted& exhausted) {
        problem_ = exhausted.what();
    }
}

void CaptureBuilder::trigger() {
    // Only the first mark counts; the size is the index the next sample will get.
    if (!trigger_ && samples_) trigger_ = samples_->size();
}

void CaptureBuilder::end() {}

std::optional<Capture> CaptureBuilder::finish(std::string& problem) {
    if (!problem_.empty()) {
        problem = problem_;
        return std::nullopt;
    }
    if (!samples_ || samples_->empty()) {
        problem = "no samples in it";
        return std::nullopt;
    }
    Capture capture;
    const SampleIndex count = samples_->size();
    capture.setSamples(std::move(*samples_));
    samples_.reset();
    capture.channelCount = channels_;
    capture.channelNames.assign(info_.channelNames.begin(),
                                info_.channelNames.begin() + std::min<std::ptrdiff_t>(channels_, static_cast<std::ptrdiff_t>(info_.channelNames.size())));
    capture.timeBase = TimeBase::ofRate(info_.sampleRate);
    capture.firstIndex = 0;
    capture.lastIndex = count - 1;
    // A mark after the last sample has an index equal to count and points at no sample.
    capture.noTrigger = !trigger_ || *trigger_ >= count;
    capture.clockOrigin = capture.noTrigger ? 0 : *trigger_;
    return capture;
}

}  // namespace zap

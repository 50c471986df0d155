/*
 * Builds captures with their sample store filled at once: the default one with a ring of zero
 * words, the timer's from the words given.
 */
#include "model/capture.h"

#include <vector>

namespace zap {

Capture::Capture() : samples_(std::make_shared<SampleStore>(1)) {
    samples_->reserve(RING_SIZE);
    const std::vector<std::uint16_t> zeros(RING_SIZE, 0);
    samples_->appendWords(zeros);
}

Capture timerCapture(std::span<const std::uint16_t> words, float clockRate, int clockCode, int bytesPerSample) {
    Capture capture;
    SampleStore store(bytesPerSample);
    store.reserve(static_cast<SampleIndex>(words.size()));
    store.appendWords(words);
    capture.setSamples(std::move(store));
    capture.timeBase = TimeBase::ofTimer(clockRate, clockCode);
    capture.firstIndex = 0;
    // No words give -1, below firstIndex, so hasSamples() is false.
    capture.lastIndex = static_cast<SampleIndex>(words.size()) - 1;
    return capture;
}

}  // namespace zap

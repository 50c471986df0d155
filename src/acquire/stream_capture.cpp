/*
 * Moves samples from the feed's thread through a bounded queue to a worker, which searches for the
 * trigger and keeps the wanted part. On the feed's side header() sets everything up, logic()
 * gathers small blocks and handOver() queues them. On the worker's side take() fills the ring
 * until the trigger, then copies the pre-trigger share to the store and appends there. The queue
 * is guarded by queueMutex_, and progress goes through atomics. finish() may only run once the
 * feed's thread is done: it joins the worker and then reads the plain fields.
 */
#include "acquire/stream_capture.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/memory_budget.h"
#include "platform/pc/pc.h"

namespace zap {

// wantedAfter_ is computed from pretrigger_, so pretrigger_ must stay declared before it in the
// class.
StreamCapture::StreamCapture(const StreamCaptureRequest& request)
    : request_(request),
      pretrigger_(pretriggerSamples(std::max<std::int64_t>(request.depth, 1), std::clamp(request.pretriggerPercent, 0, 100))),
      wantedAfter_(std::max<std::int64_t>(request.depth, 1) - pretrigger_) {
}

// The worker writes to the ring, so it is joined before the ring's bytes go back to the budget.
StreamCapture::~StreamCapture() {
    stopWorker();
    if (ringHeld_ != 0) giveSampleMemory(ringHeld_);
}

// Can be called again, as end(), finish() and the destructor do: joinable() is false after the
// first join. Blocks already queued are still worked off before the join returns.
void StreamCapture::stopWorker() {
    {
        const std::lock_guard lock(queueMutex_);
        feedEnded_ = true;
    }
    queueChanged_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void StreamCapture::end() {
    // Must precede stopWorker(): once feedEnded_ is set, handOver() drops the block.
    if (!gathering_.bytes.empty()) handOver();
    stopWorker();
    ended_.store(true, std::memory_order_release);
}

void StreamCapture::work() {
    for (;;) {
        Block block;
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, [&] { return !queue_.empty() || feedEnded_; });
            // An empty queue after the wait means the feed has ended; while blocks remain, the
            // worker goes on.
            if (queue_.empty()) return;
            block = std::move(queue_.front());
            queue_.pop_front();
            queuedBytes_ -= block.bytes.size();
        }
        // Wakes a feed waiting for room. take() then runs without the lock, so the feed can queue
        // more meanwhile.
        queueChanged_.notify_all();
        take(block.bytes.data(), block.bytes.size(), block.unitSize);
        const std::lock_guard lock(queueMutex_);
        // Up to 8 used buffers go back to the feed, which saves allocating a new one for each
        // block.
        if (spare_.size() < 8) spare_.push_back(std::move(block.bytes));
    }
}

void StreamCapture::header(const SampleStreamInfo& info) {
    info_ = info;
    // A repeated header only replaces info_; the channel count, sample size and matcher stay as
    // first set.
    if (started_) return;
    started_ = true;
    channels_ = std::clamp(static_cast<int>(info.channelNames.size()), 1, MAX_CHANNELS);
    // 8 channels fit one byte per sample, 9 need two.
    unit_ = channels_ > 8 ? 2 : 1;
    StreamTriggerSetting setting;
    setting.conditions = request_.trigger;
    setting.channelCount = channels_;
    setting.holdSamples = request_.holdSamples;
    const std::optional<PulseSamples> pulse =
        pulseInSamples(request_.pulse, info.sampleRate != 0 ? 1e9 / static_cast<double>(info.sampleRate) : 0.0);
    if (!pulse) {
        problem_ = "a pulse width given as a time needs the input's rate: give the width in samples or set a rate";
        failed_.store(true, std::memory_order_release);
    }
    setting.pulse = pulse.value_or(PulseSamples{});
    matcher_ = (request_.kind != nullptr ? *request_.kind : streamTriggerKindFor(setting)).make(setting);
    // The whole depth is taken from the budget before the first sample, so
    // a capture that cannot fit says so at once and not at 90 %.
    try {
        // The ring must hold the pre-trigger share, and may be larger because its content is the
        // whole capture when no trigger comes.
        ringCapacity_ = std::max(pretrigger_, std::min<std::int64_t>(request_.depth, RING_SIZE));
        const auto ringBytes = static_cast<std::uint64_t>(ringCapacity_) * static_cast<std::uint64_t>(unit_);
        takeSampleMemory(ringBytes);
        // Noted only after the budget granted it, so a refusal leaves the destructor nothing to
        // give back.
        ringHeld_ = ringBytes;
        ring_.resize(ringBytes);
        store_.emplace(unit_);
        store_->reserve(pretrigger_ + wantedAfter_);
    } catch (const SampleMemoryExhausted& exhausted) {
        problem_ = exhausted.what();
        failed_.store(true, std::memory_order_release);
    }
    // Started last, so the worker finds the matcher, ring and store ready. After a failure it runs
    // too, but take() discards its blocks.
    worker_ = std::thread([this] { work(); });
}

void StreamCapture::toRing(const std::uint8_t* bytes, std::size_t samples) {
    const auto unit = static_cast<std::size_t>(unit_);
    // Only the newest ringCapacity_ of a long block can stay.
    if (static_cast<std::int64_t>(samples) > ringCapacity_) {
        bytes += (samples - static_cast<std::size_t>(ringCapacity_)) * unit;
        samples = static_cast<std::size_t>(ringCapacity_);
    }
    // At most two copies, split at the buffer's end: with capacity 8 and ringNext_ 6, 5 samples go
    // to 6-7 and 0-2, leaving ringNext_ at 3.
    while (samples > 0) {
        const std::size_t room = static_cast<std::size_t>(ringCapacity_ - ringNext_);
        const std::size_t n = std::min(room, samples);
        std::memcpy(ring_.data() + static_cast<std::size_t>(ringNext_) * unit, bytes, n * unit);
        ringNext_ = (ringNext_ + static_cast<std::int64_t>(n)) % ringCapacity_;
        ringSamples_ = std::min(ringCapacity_, ringSamples_ + static_cast<std::int64_t>(n));
        bytes += n * unit;
        samples -= n;
    }
}

void StreamCapture::ringToStore(std::int64_t samples) {
    samples = std::min(samples, ringSamples_);
    const auto unit = static_cast<std::size_t>(unit_);
    // The oldest wanted sample; capacity is added so the difference can't go negative. With
    // capacity 8, ringNext_ 3 and 5 samples, it is 6.
    std::int64_t at = (ringNext_ - samples + ringCapacity_) % ringCapacity_;
    while (samples > 0) {
        const std::int64_t n = std::min(samples, ringCapacity_ - at);
        store_->appendBytes({ring_.data() + static_cast<std::size_t>(at) * unit, static_cast<std::size_t>(n) * unit});
        at = (at + n) % ringCapacity_;
        samples -= n;
    }
}

void StreamCapture::toStore(const std::uint8_t* bytes, std::size_t samples) {
    const std::int64_t taken = after_.load(std::memory_order_relaxed);
    // Samples beyond the depth are cut off here. If wantedAfter_ is 0, nothing is appended and the
    // capture completes at once.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(samples), wantedAfter_ - taken));
    store_->appendBytes({bytes, n * static_cast<std::size_t>(unit_)});
    after_.store(taken + static_cast<std::int64_t>(n), std::memory_order_release);
    if (taken + static_cast<std::int64_t>(n) >= wantedAfter_) complete_.store(true, std::memory_order_release);
}

void StreamCapture::logic(const std::uint8_t* bytes, std::size_t length, int unitSize) {
    if (unitSize <= 0 || length == 0 || stopRequested()) return;
    // A feed without a header gets 8 unnamed channels for one-byte samples, 16 for wider ones, and
    // no rate.
    if (!started_) header(SampleStreamInfo{std::vector<std::string>(static_cast<std::size_t>(8 * std::min(unitSize, 2))), 0});
    // A block carries a single unitSize, so a change of size closes the one being gathered.
    if (gathering_.unitSize != unitSize && !gathering_.bytes.empty()) handOver();
    if (gathering_.bytes.empty()) {
        gatheringSince_ = monotonicNanoseconds();
        gathering_.bytes.reserve(GATHER_BYTES);
    }
    gathering_.unitSize = unitSize;
    gathering_.bytes.insert(gathering_.bytes.end(), bytes, bytes + length);
    // The age is checked only when samples arrive; in a lull the gathered bytes wait for the next
    // call, end() or finish().
    if (gathering_.bytes.size() >= GATHER_BYTES || monotonicNanoseconds() - gatheringSince_ >= GATHER_NS) handOver();
}

void StreamCapture::handOver() {
    std::unique_lock lock(queueMutex_);
    const std::size_t length = gathering_.bytes.size();
    // The empty-queue case lets in a block larger than QUEUE_BYTES, which would otherwise wait for
    // ever.
    queueChanged_.wait(lock, [&] { return queuedBytes_ + length <= QUEUE_BYTES || queue_.empty() || feedEnded_; });
    if (feedEnded_) return;
    queuedBytes_ += length;
    queue_.push_back(std::move(gathering_));
    gathering_ = Block{};
    if (!spare_.empty()) {
        gathering_.bytes = std::move(spare_.back());
        gathering_.bytes.clear();
        spare_.pop_back();
    }
    lock.unlock();
    queueChanged_.notify_all();
}

void StreamCapture::take(const std::uint8_t* bytes, std::size_t length, int unitSize) {
    if (complete() || !problem_.empty()) return;
    const auto unit = static_cast<std::size_t>(unitSize);
    const auto kept = static_cast<std::size_t>(unit_);
    if (unit != kept) {
        // Wider or narrower samples than kept: the low bytes of each.
        narrowed_.clear();
        // Four-byte samples kept as two lose bytes 2 and 3; one-byte samples kept as two gain a
        // zero. An incomplete sample at the end is dropped.
        for (std::size_t at = 0; at + unit <= length; at += unit)
            for (std::size_t b = 0; b < kept; ++b) narrowed_.push_back(b < unit ? bytes[at + b] : 0);
        bytes = narrowed_.data();
        length = narrowed_.size();
    }
    const std::size_t samples = length / kept;
    const std::int64_t seen = seen_.load(std::memory_order_relaxed);
    seen_.store(seen + static_cast<std::int64_t>(samples), std::memory_order_relaxed);
    try {
        if (triggered_.load(std::memory_order_relaxed)) {
            toStore(bytes, samples);
            return;
        }
        // The trigger is looked for once the ring holds the pre-trigger share.
        const std::size_t armedFrom =
            seen >= pretrigger_ ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(pretrigger_ - seen, static_cast<std::int64_t>(samples)));
        // With a share of 500, 400 seen and 300 in this block, the search is armed from sample
        // 100. The matcher still gets the whole block, as it carries state over from earlier
        // samples.
        const std::optional<std::size_t> at = matcher_->find(bytes, samples, unit_, armedFrom);
        if (!at) {
            toRing(bytes, samples);
            return;
        }
        // The order matters: samples before the trigger enter the ring first, so the share copied
        // out ends right before it. The trigger sample itself is the first one counted after.
        toRing(bytes, *at);
        ringToStore(pretrigger_);
        triggered_.store(true, std::memory_order_release);
        toStore(bytes + *at * kept, samples - *at);
    } catch (const SampleMemoryExhausted& exhausted) {
        problem_ = exhausted.what();
        failed_.store(true, std::memory_order_release);
    }
}

StreamCaptureProgress StreamCapture::progress() const {
    // Each value is loaded by itself, so a snapshot taken during the feed may mix neighbouring
    // moments.
    StreamCaptureProgress progress;
    progress.triggered = triggered_.load(std::memory_order_acquire);
    progress.samplesSeen = seen_.load(std::memory_order_relaxed);
    progress.samplesAfterTrigger = after_.load(std::memory_order_acquire);
    progress.samplesAfterTriggerWanted = wantedAfter_;
    return progress;
}

std::optional<Capture> StreamCapture::finish(std::string& problem) {
    // Covers a feed that stopped without calling end(), whose last gathered block would be lost.
    if (!ended() && !gathering_.bytes.empty()) handOver();
    stopWorker();
    if (!problem_.empty()) {
        problem = problem_;
        return std::nullopt;
    }
    const bool triggered = triggered_.load(std::memory_order_acquire);
    if (store_ && !triggered) {
        try {
            // Without a trigger the capture is what the ring still holds, at most the newest
            // ringCapacity_ samples.
            ringToStore(ringSamples_);
        } catch (const SampleMemoryExhausted& exhausted) {
            problem = exhausted.what();
            return std::nullopt;
        }
    }
    // The store is missing when no header or samples ever came, and also on a second finish(),
    // since the first moves it out.
    if (!store_ || store_->empty()) {
        problem = "no samples came";
        return std::nullopt;
    }
    Capture capture;
    const SampleIndex count = store_->size();
    capture.setSamples(std::move(*store_));
    store_.reset();
    capture.channelCount = channels_;
    capture.channelNames.assign(info_.channelNames.begin(),
                                info_.channelNames.begin() + std::min<std::ptrdiff_t>(channels_, static_cast<std::ptrdiff_t>(info_.channelNames.size())));
    capture.timeBase = TimeBase::ofRate(info_.sampleRate);
    capture.firstIndex = 0;
    capture.lastIndex = count - 1;
    capture.noTrigger = !triggered;
    // The store begins with the pre-trigger samples, so a share of 500 puts the trigger at index
    // 500. The limit matters when no sample was wanted after it.
    capture.clockOrigin = triggered ? std::min<SampleIndex>(pretrigger_, count - 1) : 0;
    return capture;
}

}  // namespace zap

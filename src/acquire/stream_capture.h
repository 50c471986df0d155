#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquire/stream_trigger.h"
#include "model/capture.h"
#include "model/input_choice.h"
#include "platform/sample_sink.h"

namespace zap {

// A capture of a given depth taken from a stream of samples: the samples
// before the trigger are kept in a ring, and the trigger is looked for
// only once the ring holds the pre-trigger share of the depth, so that
// share is always exact; from the trigger on samples go into the store
// until the depth is reached.
struct StreamCaptureRequest {
    std::int64_t depth = 1'000'000;  // samples in all
    int pretriggerPercent = 50;      // 0..100 of the depth before the trigger
    TriggerConditions trigger{};     // all X unless set
    std::uint32_t holdSamples = 1;   // samples the conditions must hold for
    PulseTrigger pulse{};            // a width in time counts at the stream's rate
    const StreamTriggerKind* kind = nullptr;  // null: the row the setting asks for
};

// Where the feed stands, readable from any thread while it runs.
struct StreamCaptureProgress {
    bool triggered = false;
    std::int64_t samplesSeen = 0;
    std::int64_t samplesAfterTrigger = 0;
    std::int64_t samplesAfterTriggerWanted = 0;
};

// Fed from the input's own thread, which only copies each block into a
// queue: a worker of the capture's own matches the trigger and fills the
// store, so the input's thread (a device's USB transfers) never waits on
// them. Progress from any thread; finish once the feed has ended.
class StreamCapture : public SampleSink {
public:
    explicit StreamCapture(const StreamCaptureRequest& request);
    ~StreamCapture() override;
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    void header(const SampleStreamInfo& info) override;
    void logic(const std::uint8_t* bytes, std::size_t length, int unitSize) override;
    void trigger() override {}
    void end() override;
    bool stopRequested() override { return complete_.load(std::memory_order_acquire) || failed_.load(std::memory_order_acquire); }

    StreamCaptureProgress progress() const;
    bool complete() const { return complete_.load(std::memory_order_acquire); }
    bool ended() const { return ended_.load(std::memory_order_acquire); }

    // The capture as far as the feed came: the pre-trigger samples and
    // those after the trigger, the trigger at clock 0; before a trigger,
    // the ring's samples with no trigger. Nothing, with the reason, when it
    // holds no sample or memory ran short. Waits for the worker first.
    std::optional<Capture> finish(std::string& problem);
    std::int64_t depth() const { return pretrigger_ + wantedAfter_; }
    std::int64_t pretrigger() const { return pretrigger_; }

private:
    struct Block {
        std::vector<std::uint8_t> bytes;
        int unitSize = 0;
    };
    // At most this much waits in the queue; the feed waits beyond it.
    static constexpr std::size_t QUEUE_BYTES = 64u << 20;
    // Small blocks (the demo sends 4 KiB) are gathered up to this size, or
    // for this long, before the worker is handed them.
    static constexpr std::size_t GATHER_BYTES = 1u << 20;
    static constexpr std::int64_t GATHER_NS = 20'000'000;

    void work();
    void take(const std::uint8_t* bytes, std::size_t length, int unitSize);
    void stopWorker();
    void handOver();
    void toRing(const std::uint8_t* bytes, std::size_t samples);
    void ringToStore(std::int64_t samples);
    void toStore(const std::uint8_t* bytes, std::size_t samples);

    StreamCaptureRequest request_;
    std::int64_t pretrigger_;
    std::int64_t wantedAfter_;
    std::unique_ptr<StreamTriggerMatcher> matcher_;
    SampleStreamInfo info_;
    int channels_ = 0;
    int unit_ = 1;
    bool started_ = false;
    // The ring: the newest samples before the trigger, ringSamples_ of them
    // in a buffer of ringCapacity_, the next written at ringNext_.
    std::vector<std::uint8_t> ring_;
    std::int64_t ringCapacity_ = 0;
    std::int64_t ringSamples_ = 0;
    std::int64_t ringNext_ = 0;
    std::uint64_t ringHeld_ = 0;
    std::optional<SampleStore> store_;
    std::vector<std::uint8_t> narrowed_;
    std::string problem_;
    std::atomic<bool> failed_{false};
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Block> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::size_t queuedBytes_ = 0;
    // The block the feed is gathering, in the feed's thread only.
    Block gathering_;
    std::int64_t gatheringSince_ = 0;
    bool feedEnded_ = false;
    std::thread worker_;
    std::atomic<bool> triggered_{false};
    std::atomic<bool> complete_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> seen_{0};
    std::atomic<std::int64_t> after_{0};
};

}  // namespace zap
